// ContainerElementTraits: what the containers need to know about their element
// and key types beyond C++ itself: the type description handed out through
// ContainerInterface, and the text a Map gives as an element's name.
//
// Stateless templates; any thread.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "core/Symbol.h"

class MetaClassDescription;

// Provisional: the reflection core is not built yet; once it is, this answers
// GetTypeDescription<T>() (built on first use) instead of null.
template <class T>
struct ContainerTypeDescription {
  static MetaClassDescription* Get() { return nullptr; }
};

// The text of a Map key, as the key type's to-string operation writes it into
// an empty String. A key type without such an operation gives an empty name.
// Provisional: the reflection core's MetaOperation_ToString replaces these
// specialisations once it exists.
template <class K>
struct ContainerKeyText {
  static String Get(const K&) { return String(); }
};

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
