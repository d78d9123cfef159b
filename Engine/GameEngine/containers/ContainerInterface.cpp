/*
 * Default walk for containers addressed by number: the iterator's state word holds the index
 * itself, and the derived class's GetNumElements, GetElement and GetKey do the rest. A container
 * that keeps a node pointer there must override these iterator methods together, or its pointer
 * would be read as an index.
 */
#include "containers/ContainerInterface.h"

int32_t ContainerInterface::IteratorIndex(const Iterator& it) {
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(it.mState));
}

void ContainerInterface::SetIteratorIndex(Iterator& it, int32_t index) {
  it.mState = reinterpret_cast<void*>(static_cast<intptr_t>(index));
}

void ContainerInterface::ReleaseNothing(void*) {}

void ContainerInterface::NoteWatchedDestroyed(ContainerInterface* container) noexcept {
  // Loaded once, so an uninstall between test and call cannot lead to a null call.
  if (DestroyHook hook = sDestroyHook.load(std::memory_order_relaxed)) hook(container);
}

void ContainerInterface::CreateIterator(Iterator& it) {
  SetIteratorIndex(it, 0);
  it.mDestroy = &ReleaseNothing;
}

void ContainerInterface::ResetIterator(Iterator& it) {
  // Release needs the old state, so it runs before the fields are cleared.
  if (it.mDestroy != nullptr) it.mDestroy(it.mState);
  it.mState = nullptr;
  it.mDestroy = nullptr;
  CreateIterator(it);
}

bool ContainerInterface::IteratorAtEnd(Iterator& it) {
  // Removals may leave the index past the count: 5 with 3 elements is also the end.
  return IteratorIndex(it) >= GetNumElements();
}

bool ContainerInterface::IteratorNext(Iterator& it) {
  int32_t index = IteratorIndex(it);
  // With 3 elements, index 2 becomes 3 and answers false; further calls stay at 3.
  if (index < GetNumElements()) ++index;  // never steps past the end
  SetIteratorIndex(it, index);
  return index < GetNumElements();
}

String ContainerInterface::IteratorGetElementName(Iterator& it) {
  return GetElementName(IteratorIndex(it));
}

void* ContainerInterface::IteratorGetElement(Iterator& it) {
  return GetElement(IteratorIndex(it));
}

void* ContainerInterface::IteratorGetKey(Iterator& it) {
  return GetKey(IteratorIndex(it));
}

bool ContainerInterface::IsKeyed() const { return false; }

void* ContainerInterface::GetKey(int32_t) { return nullptr; }

MetaClassDescription* ContainerInterface::GetKeyDescription() const { return nullptr; }

bool ContainerInterface::ReservedQuery() const { return true; }

bool ContainerInterface::AllocateElements(int32_t) { return false; }

void ContainerInterface::ClearElements() {}
