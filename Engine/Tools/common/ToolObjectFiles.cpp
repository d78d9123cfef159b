/*
 * Saves and loads engine objects through MetaStream, and starts and stops the engine services that
 * a content tool runs on. ReadBack takes an object through memory into a second object, so a
 * caller such as dlgbuild can test it before Write touches the disk. ToolServices has to live
 * around those calls, since it registers the types and makes the handle table. ToolRecordingDevice
 * adds a device with no real window behind it. Both classes start their services in the
 * constructor and stop them in the destructor.
 */
#include "ToolObjectFiles.h"

#include <cstdint>

#include "D3D9/D3D9Shim.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/base/JobMemory.h"
#include "platform/base/Thread.h"
#include "render/device/R7RenderResource.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderThread.h"
#include "resources/DataStreamFile.h"
#include "types/EngineTypeRegistration.h"

namespace ToolObjectFiles {

bool Write(void* object, MetaClassDescription* type, const std::string& path) {
  Ptr<DataStream> target = DataStreamFile_Posix::Open(String(path.c_str()), DataStreamFile_Posix::eAccess_Write,
                                                     DataStreamFile_Posix::eDisposition_CreateAlways);
  MetaStream writer;
  // Each step runs only if the one before it succeeded, so Close is reached only after a full
  // serialise, and a zero from Close also makes the write fail.
  return target && writer.Open(target, MetaStream::eMode_Write, 0) &&
         Meta::SerializeObject(object, type, nullptr, &writer) == eMetaOpResult_Succeeded && writer.Close() != 0;
}

bool Read(void* object, MetaClassDescription* type, const std::string& path, bool strict) {
  Ptr<DataStream> source = DataStreamFile_Posix::Open(String(path.c_str()), DataStreamFile_Posix::eAccess_Read,
                                                     DataStreamFile_Posix::eDisposition_OpenExisting);
  MetaStream reader;
  return source && reader.Open(source, MetaStream::eMode_Read, 0) &&
         Meta::SerializeObject(object, type, nullptr, &reader) == eMetaOpResult_Succeeded &&
         (!strict || reader.GetErrorCount() == 0);
}

// Success means that the bytes parse without counted errors, not that the two objects are equal:
// comparing `copy` with `object` is left to the caller, as dlgbuild does with its element counts.
bool ReadBack(void* object, void* copy, MetaClassDescription* type, const std::string& fileName) {
  MetaStream memory;
  if (!memory.BeginWriteToMemory(ResourceAddress(Symbol(fileName.c_str())), 0) ||
      Meta::SerializeObject(object, type, nullptr, &memory) != eMetaOpResult_Succeeded) {
    return false;
  }
  Ptr<DataStream> written = memory.CloseToDataStream();
  MetaStream reader;
  if (!written || !reader.Open(written, MetaStream::eMode_Read, 0) ||
      Meta::SerializeObject(copy, type, nullptr, &reader) != eMetaOpResult_Succeeded || reader.GetErrorCount() != 0) {
    reader.ReportErrors();
    return false;
  }
  return true;
}

}  // namespace ToolObjectFiles

ToolServices::ToolServices(Needs needs) : mbObjectCache(needs == eWithObjectCache) {
  // The descriptions as the engine registers them, so the stored type
  // versions are those the engine expects when it reads the file.
  RegisterEngineTypes();
  HandleTable::CreateHandleTable();
  if (mbObjectCache) ObjectCacheManager::Create();
}

ToolServices::~ToolServices() {
  if (mbObjectCache) {
    // The cache goes before the handle table, the reverse of the constructor, and Get is tested in
    // case no cache is left.
    if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->Shutdown();
  }
  HandleTable::DestroyHandleTable();
}

namespace {

IDirect3D9* MakeRecordingObject(HWND window) {
  return D3D9Shim::CreateDirect3D9(D3D9Shim::Backend::kRecording, window, nullptr);
}

}  // namespace

ToolRecordingDevice::ToolRecordingDevice() {
  Thread::InitializeThreadData();
  // Locks through a buffer (another format, a surface not lockable in place)
  // take their block from job memory.
  mbOwnJobMemory = JobMemory::Create() != nullptr;
  R7RenderResource::InitRegistry();
  RenderThread::SetThreadCreationEnabled(false);
  RenderThread::Start();
  // The maker and the back buffer size are set before CreateDevice, which is the call that needs
  // them.
  RenderDevice::SetDirect3DMaker(&MakeRecordingObject);
  RenderDevice::SetHeadlessBackBufferSize(64, 64);
  mbReady = RenderDevice::CreateDevice(0);
}

ToolRecordingDevice::~ToolRecordingDevice() {
  // What the tool destroyed waits for frames that never run: no frame can
  // still use it.
  R7RenderResource::DeleteQueued(UINT64_MAX);
  RenderDevice::Shutdown();
  RenderThread::Stop();
  R7RenderResource::ShutdownRegistry();
  // Job memory that already existed when the constructor ran belongs to someone else and stays.
  if (mbOwnJobMemory) JobMemory::Destroy();
}
