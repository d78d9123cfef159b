// AudioRef: a counted reference to an audio-thread object (a bus or a
// channel) that counts itself: T::AddRef adds one, T::Release takes one and
// deletes the object when the count reaches zero.
//
// Ownership: each AudioRef holds one count. Threads: the counts change with
// locked additions, so a reference may be dropped on any thread; the objects
// themselves are the audio thread's.
#pragma once

#include <utility>

template <class T>
class AudioRef {
 public:
  AudioRef() = default;
  AudioRef(T* object) : mpObject(object) {  // NOLINT: a pointer becomes a counted reference
    if (mpObject != nullptr) mpObject->AddRef();
  }
  AudioRef(const AudioRef& other) : AudioRef(other.mpObject) {}
  AudioRef(AudioRef&& other) noexcept : mpObject(std::exchange(other.mpObject, nullptr)) {}
  ~AudioRef() { Reset(); }
  AudioRef& operator=(const AudioRef& other) {
    AudioRef copy(other);
    std::swap(mpObject, copy.mpObject);
    return *this;
  }
  AudioRef& operator=(AudioRef&& other) noexcept {
    AudioRef moved(std::move(other));
    std::swap(mpObject, moved.mpObject);
    return *this;
  }
  void Reset() {
    if (T* object = std::exchange(mpObject, nullptr)) object->Release();
  }
  T* Get() const { return mpObject; }
  T* operator->() const { return mpObject; }
  T& operator*() const { return *mpObject; }
  explicit operator bool() const { return mpObject != nullptr; }

 private:
  T* mpObject = nullptr;
};
