/*
 * Reads and writes a sectioned binary stream: a header holding section sizes and a type version
 * table, then body sections that may each be compressed. Scalar, string, symbol and raw calls go
 * through the small buffer of the current section, while size-prefixed blocks let a reader step
 * over data it does not take. A stack of contexts, one per open stream, holds the sections, and
 * nesting a stream pushes another context. Writing collects every section in memory, and the
 * target is touched only at close, once sizes and versions are known and nothing failed. An open
 * must therefore be followed by a close, and blocks, sections and nested streams must be ended in
 * reverse order.
 */
#include "meta/MetaStream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "core/Blowfish.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaStreamHeader.h"
#include "meta/SerializedVersionInfo.h"
#include "platform/base/Console.h"
#include "resources/ContainerWriter.h"
#include "resources/DataStreamContainer.h"
#include "resources/DataStreamMemory.h"
#include "resources/DataStreamNull.h"
#include "resources/ResourceConcreteLocation.h"
#include "resources/ResourceLogicalLocation.h"

static_assert(std::endian::native == std::endian::little, "stream values are copied as little-endian bytes");

namespace {

constexpr uint32_t kBufferSize = MetaStreamSection::kBufferSize;

// The buffer bytes stay as they are; zeroing both buffer indices is enough to make them
// unreachable. Open blocks are forgotten too, so a section must not be reset between BeginBlock
// and EndBlock.
void ResetSection(MetaStreamSection& s) {
  s.mpStream = nullptr;
  s.mOffset = 0;
  s.mSize = 0;
  s.mStreamPos = 0;
  s.mStoredSize = 0;
  s.mBlocks.clear();
  s.mbMayCreate = true;
  s.mbCompressed = false;
  s.mBufferCursor = 0;
  s.mBufferEnd = 0;
}

// Reading: n bytes taken straight out of the section's buffer when it holds
// them all; false (nothing taken) otherwise, and the caller reads them the
// general way.
bool TakeBuffered(MetaStreamSection& s, void* out, uint32_t n) {
  // The cursor never passes the end, so the unsigned difference cannot wrap. It means "bytes read
  // ahead" only in read mode; in write mode mBufferEnd counts bytes not yet flushed.
  if (s.mBufferEnd - s.mBufferCursor < n) return false;
  std::memcpy(out, s.mBuffer + s.mBufferCursor, n);
  s.mBufferCursor += n;
  return true;
}

// A short write counts as a failure, so callers need no second check of the byte count.
bool WriteAt(const Ptr<DataStream>& stream, uint64_t offset, const void* bytes, uint32_t count) {
  DataStreamOp op;
  op.mpBuffer = const_cast<void*>(bytes);
  op.mSize = count;
  op.mOffset = offset;
  return stream->Write(op) && op.mProcessed == count;
}

}  // namespace

// --- Construction -------------------------------------------------------------------------

MetaStream::MetaStream() : mpCipher(Blowfish::GetInstance()) {}

MetaStream::MetaStream(Blowfish* cipher) : mpCipher(cipher) {}

// The parts of a derived stream are already destroyed when this body runs, so the call names this
// class's Close outright. An output still open is finished and copied to its target here, with
// nobody left to see the returned size.
MetaStream::~MetaStream() {
  MetaStream::Close();
  FreeContexts();
}

int32_t MetaStream::GetStreamType() { return 0; }

// --- Contexts and sections ------------------------------------------------------------------

MetaStream::Context* MetaStream::PushContext(bool compress) {
  // The stack grows before the context is made, so that a failure leaves
  // nothing to undo; growing throws, which stops here.
  try {
    mContexts.reserve(mContexts.size() + 1);
  } catch (const std::bad_alloc&) {
    AddError(0, "Out of memory for a section context");
    return nullptr;
  }
  // Each context is its own heap object, so mpCurrent, which points into one, stays valid when the
  // vector of pointers grows.
  Context* context = new (std::nothrow) Context();
  if (!context) {
    AddError(0, "Out of memory for a section context");
    return nullptr;
  }
  context->mbCompress = compress;
  mContexts.push_back(context);  // the room was reserved above: does not throw
  UpdateCurrentSection();
  return context;
}

// mpCurrent still points into the deleted context until UpdateCurrentSection moves it to the
// enclosing one, or to null when the stack is empty.
void MetaStream::PopContext() {
  if (mContexts.empty()) return;
  delete mContexts.back();
  mContexts.pop_back();
  UpdateCurrentSection();
}

void MetaStream::FreeContexts() {
  for (Context* context : mContexts) delete context;
  mContexts.clear();
  mNestedSectionStreams.clear();
  mpCurrent = nullptr;
}

// Nested streams at one depth are written one after another, and each is
// copied into its enclosing section before the next begins: they share one
// memory stream per section, each starting after the bytes of the one
// before. A bundle of many small entries then costs no page allocation (and
// no fresh pages to fault in) per entry. The shared stream is replaced once
// it has filled a page, so what it keeps alive stays bounded.
Ptr<DataStream> MetaStream::MakeSectionStream(int32_t section, uint64_t& offset) {
  // The offset is where the section's first byte lies inside the returned stream. Accesses to that
  // stream must add mOffset, because a shared stream also holds the bytes of earlier nested
  // streams.
  offset = 0;
  auto fresh = [this] { return CreateMemoryStream(mName, kSectionPageSize, eMemoryStreamAlloc_JobMemory); };
  const size_t depth = mContexts.size();
  // Depth 1 is the outermost stream. It gets streams of its own, so its sections start at offset 0
  // and can be handed on whole.
  if (depth < 2) return fresh();
  // One slot per nesting depth and section: section 1 at depth 3 uses index eSection_Count + 1, so
  // streams open at the same time at different depths never share.
  const size_t index = (depth - 2) * eSection_Count + static_cast<size_t>(section);
  try {
    if (mNestedSectionStreams.size() <= index) mNestedSectionStreams.resize(index + 1);
  } catch (const std::bad_alloc&) {
    return fresh();
  }
  Ptr<DataStream>& shared = mNestedSectionStreams[index];
  // If the previous nested stream left 300 bytes here and that is less than a page, the next one
  // starts at offset 300.
  if (shared && shared->GetSize() < kSectionPageSize) {
    offset = shared->GetSize();
    return shared;
  }
  shared = fresh();
  return shared;
}

// Must run after each change to the context stack or to mCurrentSection, since the byte operations
// look only at mpCurrent.
void MetaStream::UpdateCurrentSection() {
  Context* context = CurrentContext();
  mpCurrent = context ? &context->mSections[context->mCurrentSection] : nullptr;
}

int32_t MetaStream::GetCurrentSection() const {
  const Context* context = CurrentContext();
  return context ? context->mCurrentSection : -1;
}

const MetaVersionTable* MetaStream::GetVersionTable() const {
  const Context* context = CurrentContext();
  return context ? &context->mVersionTable : nullptr;
}

// When writing, a section gets its memory stream on first selection, so an unused section costs
// nothing and is stored with size 0. When reading, a section without a stream is absent and the
// answer is false. On failure the current section stays as it was.
bool MetaStream::SelectSection(int32_t section) {
  Context* context = CurrentContext();
  if (!context || section < 0 || section >= eSection_Count) return false;
  MetaStreamSection& s = context->mSections[section];
  if (!s.mpStream && mMode == eMode_Write && s.mbMayCreate) {
    ResetSection(s);
    s.mpStream = MakeSectionStream(section, s.mOffset);
  }
  if (!s.mpStream) return false;
  context->mCurrentSection = section;
  UpdateCurrentSection();
  return true;
}

// mStreamPos is the position in the backing stream, which runs ahead of the caller when reading
// and behind when writing. Reading with mStreamPos 900 and 800 unread buffered bytes gives 100;
// writing with mStreamPos 900 and 50 waiting bytes gives 950.
uint64_t MetaStream::LogicalPos(const MetaStreamSection& s) const {
  if (mMode == eMode_Read) return s.mStreamPos - (s.mBufferEnd - s.mBufferCursor);
  if (mMode == eMode_Write) return s.mStreamPos + s.mBufferEnd;
  return s.mStreamPos;
}

// Empties the buffer so that mStreamPos alone is the logical position. Code that moves the
// position or uses the backing stream directly needs this first: a writer's pending bytes are
// flushed, a reader's read-ahead is dropped and will be fetched again.
bool MetaStream::Settle(MetaStreamSection& s) {
  if (mMode == eMode_Write) {
    bool ok = true;
    if (s.mBufferEnd > 0) {
      ok = s.mpStream && WriteAt(s.mpStream, s.mOffset + s.mStreamPos, s.mBuffer, s.mBufferEnd);
      // The position advances even after a failed write, so block marks and sizes stay consistent.
      // mbWriteFailed then keeps the whole output from being delivered.
      s.mStreamPos += s.mBufferEnd;
    }
    s.mBufferCursor = s.mBufferEnd = 0;
    if (!ok) mbWriteFailed = true;
    return ok;
  }
  s.mStreamPos = LogicalPos(s);
  s.mBufferCursor = s.mBufferEnd = 0;
  return true;
}

void MetaStream::RecordReadFault(const char* what) {
  // One corrupt size usually makes many later reads fail, so only the first fault of an open
  // stream is recorded. Open and BeginWriteToMemory rearm it.
  if (mbReadFaultReported) return;
  mbReadFaultReported = true;
  const MetaStreamSection* s = mpCurrent;
  AddError(0, String::Format("%s (section %d, position %llu of %llu)", what, GetCurrentSection(),
                             static_cast<unsigned long long>(s ? LogicalPos(*s) : 0),
                             static_cast<unsigned long long>(s ? s->mSize : 0)));
}

// --- Opening and closing --------------------------------------------------------------------

bool MetaStream::OpenByAddress(const ResourceAddress& address, int32_t mode, uint8_t flags) {
  if (mode != eMode_Read && mode != eMode_Write) return false;
  Ptr<ResourceConcreteLocation> location;
  // The location named by the address is tried first; the general search by resource name runs
  // only when the address has no root or the root is unknown.
  if (const ResourceAddress* root = address.GetRootAddress()) location = ResourceConcreteLocation::FindByAddress(*root);
  const Symbol name = address.GetResourceName();
  if (!location) ResourceLogicalLocation::LocateConcreteLocation(name, location);
  if (!location) return false;
  Ptr<DataStream> stream;
  if (mode == eMode_Read) {
    stream = location->OpenStream(name, eResourceAccess_Read, 0);
  } else if (location->HasResource(name)) {
    // A new resource needs its name text, which an address does not keep:
    // only resources the location already lists can be (re)written here.
    stream = location->OpenStream(name, eResourceAccess_Write, 1);
  }
  if (!stream) return false;
  return Open(stream, mode, flags);
}

// A stream that is still open is closed first, which also delivers its output. After a failed open
// the mode stays set, so the next Close or Open prints the recorded reason and frees the context.
// The flags matter only for writing, where any nonzero value asks for compression.
bool MetaStream::Open(const Ptr<DataStream>& stream, int32_t mode, uint8_t flags) {
  if (!stream || (mode != eMode_Read && mode != eMode_Write)) return false;
  if (mMode != eMode_Closed) Close();
  // Mode and name come before the context: SelectSection creates streams only in write mode, and
  // the memory streams are made under mName.
  mMode = mode;
  mName = stream->GetResourceAddress();
  mbReadFaultReported = false;
  mbWriteFailed = false;
  Context* context = PushContext(mode == eMode_Write && flags != 0);
  if (!context) return false;
  if (mode == eMode_Write) {
    mStreamVersion = kCurrentVersion;
    context->mVersion = kCurrentVersion;
    mpTargetStream = stream;
    return SelectSection(eSection_Main);
  }
  // The outermost stream drops its debug section on reading; nested streams keep theirs.
  if (!OpenForReading(*context, stream, stream->GetSize(), true)) return false;
  mStreamVersion = context->mVersion;
  return true;
}

// There is no target stream, so the result has to be fetched with CloseToDataStream; a plain Close
// discards the bytes and returns 0.
bool MetaStream::BeginWriteToMemory(const ResourceAddress& address, uint8_t flags) {
  if (mMode != eMode_Closed) Close();
  mMode = eMode_Write;
  mName = address;
  mbReadFaultReported = false;
  mbWriteFailed = false;
  Context* context = PushContext(flags != 0);
  if (!context) return false;
  mStreamVersion = kCurrentVersion;
  context->mVersion = kCurrentVersion;
  return SelectSection(eSection_Main);
}

// Sections lie back to back after the header. With a header of 40 bytes and stored sizes 100, 20
// and 60, they start at 40, 140 and 160 and mStreamBytes becomes 220. If only 200 bytes exist, the
// last section is cut to 40 and a fault is recorded, but the open still succeeds.
bool MetaStream::OpenForReading(Context& context, const Ptr<DataStream>& stream, uint64_t total, bool dropDebug) {
  context.mCurrentSection = eSection_Main;
  UpdateCurrentSection();
  MetaStreamHeader header;
  const MetaStreamHeaderStatus status = ReadMetaStreamHeader(stream, total, mpCipher.get(), mName, header);
  // The open itself prints nothing; the failure is kept as an error entry so
  // that the close says why the stream could not be read.
  if (status != eMetaStreamHeader_Ok) {
    if (status == eMetaStreamHeader_DataExcess) {
      AddError(0, String::Format("%s by %llu bytes", DescribeMetaStreamHeaderStatus(status),
                                 static_cast<unsigned long long>(header.mExcess)));
    } else {
      AddError(0, String(DescribeMetaStreamHeaderStatus(status)));
    }
    return false;
  }
  context.mVersion = header.mVersion;
  context.mVersionTable = std::move(header.mVersions);
  // The flag describes the stream being opened, so a nested open overwrites the outer value;
  // EndNestedStream puts that back.
  if (header.mbVersionsMatch) {
    mFlags |= eStreamFlag_VersionsMatch;
  } else {
    mFlags &= ~eStreamFlag_VersionsMatch;
  }

  MetaStreamSection& headerSection = context.mSections[eSection_Header];
  headerSection.mSize = headerSection.mStoredSize = header.mHeaderLength;
  uint64_t start = header.mHeaderLength;
  for (int32_t i = eSection_Main; i <= eSection_Data; ++i) {
    const uint64_t stored = header.mStoredSizes[i];
    if (stored == 0) continue;
    MetaStreamSection& s = context.mSections[i];
    const uint64_t available = total > start ? total - start : 0;
    const uint64_t present = std::min(stored, available);
    if (present < stored) RecordReadFault("The stream ends before its sections do");
    s.mStoredSize = present;
    if (header.mbCompressed[i]) {
      Ptr<DataStream> stored_bytes = present ? header.mpBodyStream->GetWindow(start, present) : nullptr;
      Ptr<DataStream> container = stored_bytes ? OpenContainer(stored_bytes, 0, nullptr) : nullptr;
      if (!container) {
        AddError(0, String::Format("Compressed section %d cannot be opened", i));
        return false;
      }
      // Positions in a compressed section count unpacked bytes: mSize is the container's size and
      // mOffset stays 0. Only mStoredSize and the running start use the packed size.
      s.mpStream = container;
      s.mSize = container->GetSize();
      s.mbCompressed = true;
    } else if (present > 0) {
      s.mpStream = header.mpBodyStream;
      s.mOffset = start;
      s.mSize = present;
    }
    start += present;
  }
  // Kept so that EndNestedStream can move the enclosing section past exactly the bytes this stream
  // took up.
  context.mStreamBytes = start;
  // Dropped only after the loop, because the bytes of the debug section still count towards the
  // start of whatever follows it.
  if (dropDebug) ResetSection(context.mSections[eSection_Debug]);
  UpdateCurrentSection();
  return true;
}

// Settles the body sections, compresses them if asked, and builds the header last, since it
// records the final stored sizes and the versions collected during the writing. A failed section
// does not stop the loop, so each one can report its own error.
bool MetaStream::FinishWriting(Context& context, bool compress) {
  bool ok = true;
  for (int32_t i = eSection_Main; i <= eSection_Data; ++i) {
    MetaStreamSection& s = context.mSections[i];
    s.mStoredSize = 0;
    s.mbCompressed = false;
    if (!s.mpStream) continue;
    if (!Settle(s)) ok = false;
    // Seeking past the end grows a section without writing: its last byte is
    // written so the memory stream holds the whole size (gaps read as zeros).
    if (s.mSize > 0 && s.mpStream->GetSize() < s.mOffset + s.mSize) {
      const uint8_t zero = 0;
      // Example: 200 bytes written, then SetPos(500), gives mSize 500 over a 200-byte stream; one
      // zero at offset 499 extends it to 500.
      if (!WriteAt(s.mpStream, s.mOffset + s.mSize - 1, &zero, 1)) ok = false;
    }
    s.mStoredSize = s.mSize;
    if (compress && s.mSize > kCompressThreshold) {
      Ptr<DataStream> packed = CreateMemoryStream(mName, kSectionPageSize, eMemoryStreamAlloc_JobMemory);
      ContainerWriteParams params;
      params.mpDestination = packed;
      // The container must see only this section's bytes, so a window is cut unless the section
      // fills its memory stream exactly.
      params.mpSource = s.mOffset == 0 && s.mpStream->GetSize() == s.mSize ? s.mpStream
                                                                             : s.mpStream->GetWindow(s.mOffset, s.mSize);
      params.mChunkSize = 0x10000;
      params.mbCompress = true;
      const uint64_t bytes = packed ? WriteContainer(params) : 0;
      if (bytes == 0) {
        AddError(0, String::Format("Section %d could not be compressed", i));
        ok = false;
      } else {
        // From here the section stands for its packed form: mSize still tells the unpacked length,
        // while mStoredSize is what gets copied and what the header states.
        s.mpStream = packed;
        s.mOffset = 0;
        s.mStoredSize = bytes;
        s.mbCompressed = true;
      }
    }
    // The check must come before the header sizes are built, as those are narrowed to 32 bits
    // below.
    if (s.mStoredSize > kMetaStreamMaxSectionSize) {
      AddError(0, String::Format("Section %d is too large for the stream format", i));
      ok = false;
    }
  }
  if (!ok) {
    mbWriteFailed = true;
    return false;
  }

  uint32_t sizes[3];
  bool compressed[3];
  for (int32_t i = 0; i < 3; ++i) {
    sizes[i] = static_cast<uint32_t>(context.mSections[eSection_Main + i].mStoredSize);
    compressed[i] = context.mSections[eSection_Main + i].mbCompressed;
  }
  const std::vector<uint8_t> bytes = EncodeMetaStreamHeader(sizes, compressed, context.mVersionTable);
  MetaStreamSection& h = context.mSections[eSection_Header];
  ResetSection(h);
  h.mpStream = MakeSectionStream(eSection_Header, h.mOffset);
  if (!h.mpStream || !WriteAt(h.mpStream, h.mOffset, bytes.data(), static_cast<uint32_t>(bytes.size()))) {
    mbWriteFailed = true;
    return false;
  }
  h.mSize = h.mStoredSize = bytes.size();
  return true;
}

// Uses stored sizes, so FinishWriting must have run on the context. Empty sections take no space,
// and the rest are packed without gaps, as OpenForReading expects. A result of 0 means that there
// was no target, nothing to copy or an incomplete copy.
uint64_t MetaStream::CopySectionsTo(Context& context, const Ptr<DataStream>& target, uint64_t targetOffset) {
  if (!target) return 0;
  uint64_t copied = 0;
  for (MetaStreamSection& s : context.mSections) {
    if (!s.mpStream || s.mStoredSize == 0) continue;
    const uint64_t n = s.mpStream->Copy(target, targetOffset + copied, s.mOffset, s.mStoredSize);
    copied += n;
    if (n != s.mStoredSize) return 0;  // a short copy leaves a broken stream: not reported as written
  }
  return copied;
}

// Returns the bytes copied to the target when writing, 0 if anything failed, and the sum of the
// unpacked section sizes when reading. Closing a closed stream does nothing and returns 0.
uint64_t MetaStream::Close() {
  if (mMode == eMode_Closed) return 0;
  // Errors are printed while mode and name are still set, because the message uses both.
  ReportErrors();
  uint64_t result = 0;
  Context* outer = mContexts.empty() ? nullptr : mContexts.front();
  if (outer && mMode == eMode_Write) {
    // A write that failed at any earlier time also blocks the copy, so the target is not given a
    // stream with holes in it.
    if (FinishWriting(*outer, outer->mbCompress) && !mbWriteFailed) result = CopySectionsTo(*outer, mpTargetStream, 0);
  } else if (outer) {
    for (const MetaStreamSection& s : outer->mSections) result += s.mSize;
  }
  if (!mErrors.empty()) ReportErrors();  // what finishing found
  mMode = eMode_Closed;
  mStreamVersion = 0;
  mName.Clear();
  mpTargetStream = nullptr;
  FreeContexts();
  return result;
}

// Chains the finished sections into one data stream instead of copying them to a target. Null
// means that the stream was not open for writing or that some step failed.
Ptr<DataStream> MetaStream::CloseToDataStream() {
  if (mMode != eMode_Write) {
    Close();
    return nullptr;
  }
  ReportErrors();
  Ptr<DataStream> joined;
  Context* outer = mContexts.empty() ? nullptr : mContexts.front();
  if (outer && FinishWriting(*outer, outer->mbCompress) && !mbWriteFailed) {
    for (MetaStreamSection& s : outer->mSections) {
      if (!s.mpStream || s.mStoredSize == 0) continue;
      Ptr<DataStream> part = s.mOffset == 0 && s.mpStream->GetSize() == s.mStoredSize
                                 ? s.mpStream
                                 : s.mpStream->GetWindow(s.mOffset, s.mStoredSize);
      joined = joined ? joined->Append(part) : part;
      if (!joined) break;
    }
  }
  if (!mErrors.empty()) ReportErrors();
  mMode = eMode_Closed;
  mStreamVersion = 0;
  mName.Clear();
  mpTargetStream = nullptr;
  FreeContexts();
  return joined;
}

// --- Names and versions ---------------------------------------------------------------------

Symbol MetaStream::GetName() { return mName.GetResourceName(); }

const MetaVersionInfo* MetaStream::GetVersionInfo(MetaClassDescription* type) {
  return type ? FindVersionInfo(type->mHash.GetCRC()) : nullptr;
}

// Looks only at the innermost context: each nested stream carries its own version table.
const MetaVersionInfo* MetaStream::FindVersionInfo(uint64_t typeSymbol) {
  const Context* context = CurrentContext();
  if (!context) return nullptr;
  for (const MetaVersionInfo& entry : context->mVersionTable) {
    if (entry.mTypeSymbolCrc == typeSymbol) return &entry;
  }
  return nullptr;
}

// Adds a type once per context; a second call returns the first entry unchanged. The pointer lasts
// only until the next addition, which may move the table.
const MetaVersionInfo* MetaStream::AddVersionInfo(const SerializedVersionInfo& info) {
  Context* context = CurrentContext();
  if (!context) return nullptr;
  for (const MetaVersionInfo& entry : context->mVersionTable) {
    if (entry.mTypeSymbolCrc == info.mTypeSymbolCrc) return &entry;
  }
  context->mVersionTable.push_back(MetaVersionInfo{info.mTypeSymbolCrc, info.mVersionCrc});
  return &context->mVersionTable.back();
}

// --- Bytes ----------------------------------------------------------------------------------

uint32_t MetaStream::ReadData(void* buffer, uint32_t count) {
  MetaStreamSection* s = mpCurrent;
  if (mMode != eMode_Read || !s) return 0;
  const uint64_t pos = LogicalPos(*s);
  // Reads are cut at the section's end. The backing stream may go on with the bytes of the next
  // section, so its own end is no limit.
  const uint64_t left = s->mSize > pos ? s->mSize - pos : 0;
  const uint32_t wanted = static_cast<uint32_t>(std::min<uint64_t>(count, left));
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint32_t copied = 0;
  while (copied < wanted) {
    const uint32_t buffered = s->mBufferEnd - s->mBufferCursor;
    if (buffered > 0) {
      const uint32_t n = std::min(buffered, wanted - copied);
      std::memcpy(out + copied, s->mBuffer + s->mBufferCursor, n);
      s->mBufferCursor += n;
      copied += n;
      continue;
    }
    if (!s->mpStream) break;
    DataStreamOp op;
    op.mOffset = s->mOffset + s->mStreamPos;
    const uint32_t rest = wanted - copied;
    // The buffer is empty at this point, so mStreamPos equals the logical position and the direct
    // read continues without a gap.
    if (rest >= kBufferSize) {
      // Large reads go straight into the caller's memory.
      op.mpBuffer = out + copied;
      op.mSize = rest;
      if (!s->mpStream->Read(op)) return 0;
      s->mStreamPos += op.mProcessed;
      copied += op.mProcessed;
      if (op.mProcessed < rest) break;  // the data stream ended early
      continue;
    }
    op.mpBuffer = s->mBuffer;
    // The refill also stops at the section's end, which is why TakeBuffered and SerializeScalar
    // may trust the buffer without comparing against mSize.
    op.mSize = static_cast<uint32_t>(std::min<uint64_t>(kBufferSize, s->mSize - s->mStreamPos));
    s->mBufferCursor = s->mBufferEnd = 0;
    if (!s->mpStream->Read(op)) return 0;
    s->mStreamPos += op.mProcessed;
    s->mBufferEnd = op.mProcessed;
    if (op.mProcessed == 0) break;  // the data stream ended early
  }
  return copied;
}

uint32_t MetaStream::WriteData(const void* buffer, uint32_t count) {
  MetaStreamSection* s = mpCurrent;
  if (mMode != eMode_Write || !s || !s->mpStream || count == 0) return 0;
  // Bytes that do not fit force a flush first, which keeps them in order. A piece at least as
  // large as the buffer then goes straight to the stream, and a smaller one starts the emptied
  // buffer.
  if (s->mBufferEnd + count > kBufferSize) {
    if (!Settle(*s)) return 0;
    if (count >= kBufferSize) {
      DataStreamOp op;
      op.mpBuffer = const_cast<void*>(buffer);
      op.mSize = count;
      op.mOffset = s->mOffset + s->mStreamPos;
      const bool ok = s->mpStream->Write(op);
      s->mStreamPos += op.mProcessed;
      s->mSize = std::max(s->mSize, s->mStreamPos);
      if (!ok || op.mProcessed != count) mbWriteFailed = true;
      return op.mProcessed;
    }
  }
  std::memcpy(s->mBuffer + s->mBufferEnd, buffer, count);
  s->mBufferEnd += count;
  // The maximum matters after a seek back: overwriting earlier bytes must not shorten the section.
  s->mSize = std::max(s->mSize, s->mStreamPos + s->mBufferEnd);
  return count;
}

// The bytes of a short read are consumed and may already be in the caller's memory, so callers
// that must keep the old value read into a temporary.
bool MetaStream::ReadExact(void* value, uint32_t count) {
  if (ReadData(value, count) == count) return true;
  RecordReadFault("Unexpected end of stream data");
  return false;
}

void MetaStream::WriteScalar(const void* value, uint32_t count) { WriteData(value, count); }

// The scalar forms: the common case is a copy out of (or into) the section's
// buffer; everything else takes the general path.
template <uint32_t N>
void MetaStream::SerializeScalar(void* value) {
  MetaStreamSection* s = mpCurrent;
  if (!s) return;
  if (mMode == eMode_Read) {
    if (s->mBufferEnd - s->mBufferCursor >= N) {
      std::memcpy(value, s->mBuffer + s->mBufferCursor, N);
      s->mBufferCursor += N;
      return;
    }
    // Goes through a local array so that the value keeps its old content when the section ends
    // early.
    uint8_t bytes[N];
    if (ReadExact(bytes, N)) std::memcpy(value, bytes, N);
  } else if (mMode == eMode_Write) {
    if (s->mBufferEnd + N <= kBufferSize && s->mpStream) {
      std::memcpy(s->mBuffer + s->mBufferEnd, value, N);
      s->mBufferEnd += N;
      const uint64_t end = s->mStreamPos + s->mBufferEnd;
      if (end > s->mSize) s->mSize = end;
      return;
    }
    WriteData(value, N);
  }
}

Ptr<DataStream> MetaStream::ReadSubStream(uint64_t count) {
  MetaStreamSection* s = mpCurrent;
  if (mMode != eMode_Read || !s) return nullptr;
  // Discards the read-ahead so that mStreamPos is the caller's true position, from which the
  // window is cut.
  Settle(*s);
  const uint64_t left = s->mSize > s->mStreamPos ? s->mSize - s->mStreamPos : 0;
  const uint64_t n = std::min(count, left);
  if (n == 0 || !s->mpStream) return CreateNullStream(mName);  // a window of size 0 would mean "all"
  Ptr<DataStream> window = s->mpStream->GetWindow(s->mOffset + s->mStreamPos, n);
  s->mStreamPos += n;
  return window;
}

// --- Sections -------------------------------------------------------------------------------

bool MetaStream::BeginDataSection() {
  // Sections do not stack: the data section can be entered only from the main one, and
  // EndDataSection goes back there. An End call must follow only a Begin that answered true.
  return GetCurrentSection() == eSection_Main && SelectSection(eSection_Data);
}

void MetaStream::EndDataSection() {
  Context* context = CurrentContext();
  if (!context || context->mCurrentSection != eSection_Data) return;
  context->mCurrentSection = eSection_Main;
  UpdateCurrentSection();
}

bool MetaStream::HasDataSection() {
  const Context* context = CurrentContext();
  return context && context->mSections[eSection_Data].mpStream;
}

bool MetaStream::BeginDebugSection() {
  return GetCurrentSection() == eSection_Main && SelectSection(eSection_Debug);
}

void MetaStream::EndDebugSection() {
  Context* context = CurrentContext();
  if (!context || context->mCurrentSection != eSection_Debug) return;
  context->mCurrentSection = eSection_Main;
  UpdateCurrentSection();
}

bool MetaStream::HasDebugSection() {
  const Context* context = CurrentContext();
  return context && context->mSections[eSection_Debug].mpStream;
}

uint64_t MetaStream::GetSize() { return mpCurrent ? mpCurrent->mSize : 0; }

uint64_t MetaStream::GetPos() { return mpCurrent ? LogicalPos(*mpCurrent) : 0; }

// A reader is held at the section's end, whereas a writer may go past it and so grows the section;
// FinishWriting fills the gap.
uint64_t MetaStream::SetPos(uint64_t pos) {
  MetaStreamSection* s = mpCurrent;
  if (!s) return 0;
  if (mMode == eMode_Read) {
    Settle(*s);
    s->mStreamPos = std::min(pos, s->mSize);
  } else if (mMode == eMode_Write) {
    Settle(*s);
    s->mStreamPos = pos;
    s->mSize = std::max(s->mSize, pos);
  }
  return LogicalPos(*s);
}

void MetaStream::Advance(int32_t count) {
  const uint64_t pos = GetPos();
  // The magnitude is formed in 64 bits because negating the smallest int32 would overflow. Going
  // back further than the start stops at 0: position 10 with count -30 gives 0.
  const uint64_t magnitude = count < 0 ? 0ull - static_cast<uint64_t>(static_cast<int64_t>(count))
                                       : static_cast<uint64_t>(count);
  SetPos(count < 0 ? (magnitude > pos ? 0 : pos - magnitude) : pos + magnitude);
}

// --- Blocks ---------------------------------------------------------------------------------

void MetaStream::BeginBlock() {
  // Blocks are kept per section, so a block has to end in the section where it began. The stack
  // holds the start of the size word when writing and the end of the block when reading.
  MetaStreamSection* s = mpCurrent;
  if (!s || mMode == eMode_Closed) return;
  const uint64_t start = LogicalPos(*s);
  if (mMode == eMode_Write) {
    s->mBlocks.push_back(start);
    // Reserves four bytes that EndBlock overwrites with the real size. A block that starts at 100
    // with 12 bytes of content ends at 116 and stores 16, as the size word counts itself.
    uint32_t placeholder = static_cast<uint32_t>(start);
    SerializeScalar<4>(&placeholder);
    return;
  }
  uint32_t size = 0;
  uint64_t end;
  if (!TakeBuffered(*s, &size, 4) && !ReadExact(&size, 4)) {
    end = s->mSize;
  } else if (size < 4) {
    // A block size counts its own four bytes; less is corrupt. The block is
    // taken as empty so the reader moves on instead of going back.
    RecordReadFault("Corrupt block size");
    end = start + 4;
  } else {
    end = start + size;
    if (end > s->mSize) {
      RecordReadFault("Block runs past the end of its section");
      end = s->mSize;
    }
  }
  // Pushed in the failure cases too, so that each BeginBlock has its EndBlock, and limited to the
  // section so that skipping cannot leave it.
  s->mBlocks.push_back(end);
}

// When writing, fills in the size word; when reading, moves to the block's end whether the content
// was read short or too far. This keeps later members aligned when a type's layout has changed.
void MetaStream::EndBlock() {
  MetaStreamSection* s = mpCurrent;
  if (!s || s->mBlocks.empty()) return;
  const uint64_t mark = s->mBlocks.back();
  s->mBlocks.pop_back();
  if (mMode == eMode_Write) {
    const uint64_t end = LogicalPos(*s);
    const uint32_t size = static_cast<uint32_t>(end - mark);
    if (mark >= s->mStreamPos && mark + 4 <= s->mStreamPos + s->mBufferEnd) {
      // The size word still waits in the buffer: patch it there.
      std::memcpy(s->mBuffer + (mark - s->mStreamPos), &size, 4);
    } else {
      // The size word was already flushed, so the writer seeks back, patches it and returns to the
      // end. Both seeks flush the buffer, which makes this the slower way.
      SetPos(mark);
      WriteData(&size, 4);
      SetPos(end);
    }
  } else if (mMode == eMode_Read) {
    // SetPos throws away the read-ahead, so it is skipped in the common case where the block was
    // read exactly.
    if (LogicalPos(*s) != mark) SetPos(mark);
  }
}

// Outside a block the rest of the section counts. The answer is 0 when writing and when the
// position is already past the end.
uint64_t MetaStream::GetBytesLeftInBlock() {
  MetaStreamSection* s = mpCurrent;
  if (!s || mMode != eMode_Read) return 0;
  const uint64_t end = s->mBlocks.empty() ? s->mSize : s->mBlocks.back();
  const uint64_t at = LogicalPos(*s);
  return end > at ? end - at : 0;
}

void MetaStream::SkipToEndOfBlock() {
  MetaStreamSection* s = mpCurrent;
  if (!s || s->mBlocks.empty()) return;
  SetPos(s->mBlocks.back());
}

// Applies the same no-block flags as the member walk. EndObject must get the same type and member,
// or the block stack gets out of step.
int32_t MetaStream::BeginObject(void*, MetaClassDescription* type, MetaMemberDescription* member) {
  const bool bare = (type && type->HasFlags(eMetaClassFlag_NoBlock)) ||
                    (member && (member->mFlags & eMetaMemberFlag_NoBlock) != 0);
  if (!bare) BeginBlock();
  return 0;
}

void MetaStream::EndObject(void*, MetaClassDescription* type, MetaMemberDescription* member) {
  const bool bare = (type && type->HasFlags(eMetaClassFlag_NoBlock)) ||
                    (member && (member->mFlags & eMetaMemberFlag_NoBlock) != 0);
  if (!bare) EndBlock();
}

// Keys and array marks carry no bytes in the binary form; these empty bodies are there for derived
// streams that give them a meaning.
void MetaStream::BeginKey(const char*, int32_t) {}
void MetaStream::BeginKeySymbol(const Symbol&, int32_t) {}
void MetaStream::EndKey(const char*) {}
void MetaStream::EndKeySymbol(const Symbol&) {}
int32_t MetaStream::BeginAnonObject(void*) { return 0; }
void MetaStream::EndAnonObject(int32_t) {}
void MetaStream::MarkAsArray() {}

// --- Values ---------------------------------------------------------------------------------

void MetaStream::SerializeFloat(float* value) { SerializeScalar<4>(value); }
void MetaStream::SerializeDouble(double* value) { SerializeScalar<8>(value); }
void MetaStream::SerializeInt32(int32_t* value) { SerializeScalar<4>(value); }
void MetaStream::SerializeUInt32(uint32_t* value) { SerializeScalar<4>(value); }
void MetaStream::SerializeInt8(int8_t* value) { SerializeScalar<1>(value); }
void MetaStream::SerializeUInt8(uint8_t* value) { SerializeScalar<1>(value); }
void MetaStream::SerializeInt16(int16_t* value) { SerializeScalar<2>(value); }
void MetaStream::SerializeUInt16(uint16_t* value) { SerializeScalar<2>(value); }
void MetaStream::SerializeLong(int32_t* value) { SerializeScalar<4>(value); }
void MetaStream::SerializeULong(uint32_t* value) { SerializeScalar<4>(value); }
void MetaStream::SerializeInt64(int64_t* value) { SerializeScalar<8>(value); }
void MetaStream::SerializeUInt64(uint64_t* value) { SerializeScalar<8>(value); }

// Stored as a 32-bit length followed by the bytes, without a terminator. If the length cannot be
// read, the value is left alone.
void MetaStream::SerializeString(String* value) {
  if (mMode == eMode_Write) {
    uint32_t length = value->size();
    SerializeULong(&length);
    if (length != 0) WriteData(value->data(), length);
    return;
  }
  if (mMode != eMode_Read || !mpCurrent) return;
  uint32_t length = 0;
  if (!TakeBuffered(*mpCurrent, &length, 4) && !ReadExact(&length, 4)) return;
  // A text the buffer holds whole lies inside the section: one copy.
  MetaStreamSection& section = *mpCurrent;
  if (length <= section.mBufferEnd - section.mBufferCursor) {
    value->assign(reinterpret_cast<const char*>(section.mBuffer + section.mBufferCursor), length);
    section.mBufferCursor += length;
    return;
  }
  // The length comes from the stream: it is bounded by the section before
  // any memory is sized by it.
  const uint64_t pos = LogicalPos(*mpCurrent);
  const uint64_t left = mpCurrent->mSize > pos ? mpCurrent->mSize - pos : 0;
  if (length > left || length > String::kMaxSize) {
    RecordReadFault("Text runs past the end of its section");
    length = static_cast<uint32_t>(std::min<uint64_t>(left, String::kMaxSize));
  }
  // With 40 bytes left in the section, a stored length of 1000 has been cut to 40 by now, so a
  // corrupt length cannot cause a huge allocation.
  value->resize(length);
  if (length == 0) return;
  const uint32_t got = ReadData(&(*value)[0], length);
  if (got != length) {
    RecordReadFault("Unexpected end of stream data");
    // Drops the tail that was sized but never filled.
    value->resize(got);
  }
}

void MetaStream::SerializeSymbol(Symbol* value) {
  if (mMode == eMode_Closed) return;
  if (mMode == eMode_Write) {
    if (SerializedVersionInfo* info = GetSerializedVersionInfo(GetTypeDescription<Symbol>())) AddVersionInfo(*info);
  }
  SerializeUInt64(&value->mCrc64);
  // The version comes from the innermost context, because a nested stream may have been written in
  // another format version than the stream around it.
  const Context* context = CurrentContext();
  const int32_t version = context ? context->mVersion : mStreamVersion;
  if (version < 4 || BeginDebugSection()) {
    // The text record: writers store an empty text, readers skip what is there.
    uint32_t length = 0;
    // Before version 4 the record follows the hash in the same section and has to be stepped over.
    // From version 4 on it lies in the debug section, and is passed by when that section is absent
    // or the symbol is not read from the main section.
    SerializeUInt32(&length);
    if (mMode == eMode_Read && length > 0) {
      const uint64_t pos = GetPos();
      SetPos(pos + length);  // the length is unsigned: never a step back
    }
    if (version >= 4) EndDebugSection();
  }
}

void MetaStream::SerializeBool(bool* value) {
  if (mMode == eMode_Write) {
    char c = *value ? '1' : '0';
    Serialize(&c, 1);
    return;
  }
  if (mMode != eMode_Read) return;
  uint8_t first = 0;
  // A failed read leaves the value unchanged. The first byte decides the form: the characters '0'
  // and '1' are complete values, anything else begins the 4-byte form.
  if (!(mpCurrent && TakeBuffered(*mpCurrent, &first, 1)) && !ReadExact(&first, 1)) return;
  if (first == '1' || first == '0') {
    *value = first == '1';
    return;
  }
  // The former 4-byte form: true when any of its bytes is set.
  uint8_t rest[3] = {0, 0, 0};
  if (!ReadExact(rest, 3)) return;
  *value = (first | rest[0] | rest[1] | rest[2]) != 0;
}

void MetaStream::Serialize(void* buffer, uint32_t count) {
  if (mMode == eMode_Read) {
    if (count != 0) ReadExact(buffer, count);
  } else if (mMode == eMode_Write) {
    WriteData(buffer, count);
  }
}

// --- Errors and member handlers -------------------------------------------------------------

void MetaStream::AddError(int32_t warning, const String& text) {
  // A report that cannot be kept is dropped: the failure it tells of is
  // still answered to the caller.
  try {
    mErrors.push_back(ErrorEntry{warning, text});
  } catch (const std::bad_alloc&) {
  }
}

void MetaStream::AddError(int32_t warning, const char* text) {
  try {
    AddError(warning, String(text));
  } catch (const std::bad_alloc&) {
  }
}

// Prints and clears the collected entries, and clears them even without a console. The answer is
// true only if one of them was a real error (mWarning 0); warnings alone give false.
bool MetaStream::ReportErrors() {
  if (mErrors.empty()) return false;
  bool anyError = false;
  for (const ErrorEntry& entry : mErrors) anyError = anyError || entry.mWarning == 0;
  if (ConsoleBase* console = ConsoleBase::GetEngineConsole()) {
    console->SetLevel(1);
    console->SetChannel(nullptr);
    console->Printf("Errors/Warnings while %s \"%s\":\n", mMode == eMode_Read ? "reading" : "writing",
                    mName.AsString().c_str());
    for (const ErrorEntry& entry : mErrors) {
      console->Printf("%s%s\n", entry.mWarning ? "WARNING: " : "ERROR: ", entry.mText.c_str());
    }
  }
  mErrors.clear();
  return anyError;
}

void MetaStream::PushMemberHandler(MemberHandler handler, void* pUserData) {
  mHandlers.push_back(HandlerEntry{handler, pUserData});
}

void MetaStream::PopMemberHandler() {
  if (!mHandlers.empty()) mHandlers.pop_back();
}

// Only the innermost handler is asked, and a null one hides those below it. True means that the
// handler dealt with the member and the caller must not skip or read it again.
bool MetaStream::CallMemberHandler(MetaMemberDescription* member) {
  if (mHandlers.empty() || !mHandlers.back().mpHandler) return false;
  return mHandlers.back().mpHandler(this, member, mHandlers.back().mpUserData);
}

// --- Nested streams -------------------------------------------------------------------------

bool MetaStream::BeginNestedStream() {
  Context* outer = CurrentContext();
  MetaStreamSection* s = mpCurrent;
  if (mMode == eMode_Closed || !outer || !s) return false;
  if (mMode == eMode_Write) {
    // Nested streams are never compressed on their own; their bytes become part of the enclosing
    // section and are packed with it if that is compressed.
    Context* nested = PushContext(false);
    if (!nested) return false;
    nested->mVersion = kCurrentVersion;
    return SelectSection(eSection_Main);
  }
  Settle(*s);
  const uint64_t start = s->mStreamPos;
  const uint64_t left = s->mSize > start ? s->mSize - start : 0;
  // Taken before OpenForReading changes the versions-match flag for the nested stream.
  const uint32_t outerFlags = mFlags;
  Context* nested = PushContext(false);
  if (!nested) return false;
  nested->mSavedFlags = outerFlags;
  if (left == 0 || !s->mpStream) {
    AddError(0, String(DescribeMetaStreamHeaderStatus(eMetaStreamHeader_TooShort)));
    return false;
  }
  Ptr<DataStream> window = s->mpStream->GetWindow(s->mOffset + start, left);
  // The nested stream's length is not known yet, so the window covers all that is left of the
  // section; its header then tells how much belongs to it.
  return window && OpenForReading(*nested, window, left, false);
}

void MetaStream::EndNestedStream() {
  if (mContexts.size() < 2) return;
  Context* nested = mContexts.back();
  Context* outer = mContexts[mContexts.size() - 2];
  // Found through the outer context, because mpCurrent still points into the nested one.
  MetaStreamSection& s = outer->mSections[outer->mCurrentSection];
  if (mMode == eMode_Write) {
    uint64_t copied = 0;
    // Settling the outer section first puts its waiting bytes in front of the nested ones and
    // makes mStreamPos the place to copy to.
    if (FinishWriting(*nested, false) && Settle(s) && s.mpStream) {
      copied = CopySectionsTo(*nested, s.mpStream, s.mOffset + s.mStreamPos);
      if (copied == 0) mbWriteFailed = true;
    }
    s.mStreamPos += copied;
    s.mSize = std::max(s.mSize, s.mStreamPos);
  } else if (mMode == eMode_Read) {
    Settle(s);
    // Moves on by the nested stream's full length, however much of it was read, but not beyond the
    // section.
    s.mStreamPos = std::min(s.mStreamPos + nested->mStreamBytes, s.mSize);
    // Only the versions-match bit is restored; other flags set while the nested stream was read
    // stay visible to the caller.
    mFlags = (mFlags & ~eStreamFlag_VersionsMatch) | (nested->mSavedFlags & eStreamFlag_VersionsMatch);
  }
  PopContext();
}
