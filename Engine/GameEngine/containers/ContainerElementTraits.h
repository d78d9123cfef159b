// ContainerElementTraits: what the containers need to know about their element
// and key types beyond C++ itself: the type description handed out through
// ContainerInterface, and the text a Map gives as an element's name.
//
// Both come from the reflection core: the description is the element type's
// GetTypeDescription<T>() (built on first use), and a key's text is what the
// key type's to-string operation (id 23) writes into an empty String. A type
// without a description has none to give (null) and names its keys with an
// empty text.
//
// This header also pulls in the container families' own descriptions
// (ContainerDescriptions.h), so that every file that sees a container sees
// its description too: a DCArray<DCArray<String>> finds the description of its
// element wherever it is used.
//
// Stateless templates; any thread.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "core/Symbol.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/Meta.h"
#include "meta/PtrDescription.h"

// The description of T, or null when T is not a described type.
template <class T>
struct ContainerTypeDescription {
  static MetaClassDescription* Get() {
    if constexpr (MetaDescribed<T>) {
      return GetTypeDescription<T>();
    } else {
      return nullptr;
    }
  }
};

// The text of a Map key, as the key type's to-string operation writes it into
// an empty String. A key type without such an operation, or without a
// description, gives an empty name.
template <class K>
struct ContainerKeyText {
  static String Get(const K& key) {
    String text;
    if constexpr (MetaDescribed<K>) {
      Meta::PerformOperation(const_cast<K*>(&key), GetTypeDescription<K>(), nullptr, eMetaOp_ToString, &text);
    }
    return text;
  }
};

// The intrinsic key types write exactly these texts through their to-string
// operations; they are spelled out here so that key names do not depend on
// the start-up registration of those operations having run.
template <>
struct ContainerKeyText<String> {
  static String Get(const String& key) { return key; }
};

template <>
struct ContainerKeyText<int32_t> {
  static String Get(int32_t key) { return String(static_cast<int>(key)); }
};

template <>
struct ContainerKeyText<uint32_t> {
  static String Get(uint32_t key) { return String(key); }
};

template <>
struct ContainerKeyText<bool> {
  static String Get(bool key) { return String(key ? "True" : "False"); }
};

template <>
struct ContainerKeyText<float> {
  static String Get(float key) { return String(key); }
};

// A Symbol's to-string operation writes an empty text, so Symbol keys have
// empty names (its decimal text form is Symbol::AsString, not this).
template <>
struct ContainerKeyText<Symbol> {
  static String Get(const Symbol&) { return String(); }
};

// Last: the container families' descriptions use the traits above.
#include "containers/ContainerDescriptions.h"
