// The builders of the preload package records' descriptions: the scene and
// dialog packages (resources "preloadpackagerts" and "preloadpackagertd"),
// their element records and the resource key, and the recorded package
// ("preloadpackage") with its per-dialog map. The records' header declares
// them (resources/PreloadPackage.h); they are built here, beside the
// descriptions of the types they hold (the dialog id among them).
//
// Threads: as every description (built once under its getter lock).
#pragma once

#include "containers/DCArray.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription.h"
#include "resources/PreloadPackage.h"
