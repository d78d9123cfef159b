// FileNameBase and FileName<T>: the name of a file as a Symbol, together with
// the description of the file's type.
//
// The file type is fixed by the C++ type: a FileName<T> always carries T's
// description (a copy does not take the source's), a plain FileNameBase its
// own. Only the name is described, so only the name is stored, compared and
// folded; sets of file names are ordered by the name.
//
// Plain values; any thread may use its own.
#pragma once

#include "core/Symbol.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaMemberDescription.h"

class FileNameBase {
 public:
  FileNameBase();                                          // empty name; FileNameBase's own type
  explicit FileNameBase(const Symbol& name);               // that name; FileNameBase's own type
  FileNameBase(const FileNameBase& other);                 // the name only
  FileNameBase& operator=(const FileNameBase& other) { mFileName = other.mFileName; return *this; }  // keeps the type

  const Symbol& GetFileName() const { return mFileName; }
  void SetFileName(const Symbol& name) { mFileName = name; }
  MetaClassDescription* GetFileType() const { return mpFileType; }   // never null
  bool operator<(const FileNameBase& o) const { return mFileName < o.mFileName; }
  bool operator==(const FileNameBase& o) const { return mFileName == o.mFileName; }

  Symbol mFileName;                                        // the described member

 protected:
  FileNameBase(const Symbol& name, MetaClassDescription* fileType) : mFileName(name), mpFileType(fileType) {}

 private:
  MetaClassDescription* mpFileType;                        // not described: neither stored nor compared
};

template <class T>
class FileName : public FileNameBase {
 public:
  FileName() : FileNameBase(Symbol(), GetTypeDescription<T>()) {}                       // empty name
  explicit FileName(const Symbol& name) : FileNameBase(name, GetTypeDescription<T>()) {}
  FileName(const FileName& other) : FileNameBase(other.mFileName, GetTypeDescription<T>()) {}
  FileName& operator=(const FileName& other) = default;    // the name only
};

template <> struct MetaTypeName<FileNameBase> { static constexpr MetaName kName{"FileNameBase"}; };
template <class T> struct MetaTypeName<FileName<T>> { static constexpr auto kName = MetaTemplateName<T>("FileName"); };

// Member "mFileName" (Symbol); no flags, no operations.
template <> struct MetaBuilder<FileNameBase> {
  static void BuildTypeDescription(MetaClassDescription& d);
};

// Member "Baseclass_FileNameBase" (flag 0x10); no flags, no operations.
template <class T> struct MetaBuilder<FileName<T>> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[1];
    MetaMemberList<FileName<T>>(d, sMembers).template AddBase<FileNameBase>("Baseclass_FileNameBase");
  }
};
