// The one compiled copy of the containers' most used specialisations of the
// lower layers' element types in the sanitizer builds (see the end of
// DCArray.h); elsewhere this file is empty.
#include "containers/DCArray.h"
#include "containers/Map.h"
#include "containers/Set.h"

#if defined(ENGINE_SHARED_CONTAINER_CODE)
// Every object that uses these containers sees their element types'
// descriptions, so this copy must see them too: an element description it
// could not see would make the interface's GetElementDescription answer null.
#define ENGINE_DESCRIBED(T) static_assert(MetaDescribed<T>);
#define ENGINE_DESCRIBED_ENTRY(K, V) static_assert(MetaDescribed<K> && MetaDescribed<V>);
ENGINE_SHARED_DCARRAY_ELEMENTS(ENGINE_DESCRIBED)
ENGINE_SHARED_SET_ELEMENTS(ENGINE_DESCRIBED)
ENGINE_SHARED_MAP_ENTRIES(ENGINE_DESCRIBED_ENTRY)

ENGINE_SHARED_DCARRAY_ELEMENTS(ENGINE_INSTANTIATE_DCARRAY)
ENGINE_SHARED_SET_ELEMENTS(ENGINE_INSTANTIATE_SET)
ENGINE_SHARED_MAP_ENTRIES(ENGINE_INSTANTIATE_MAP)
#endif
