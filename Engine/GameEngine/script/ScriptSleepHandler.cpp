/*
 * One event links the pool job, the main thread's polling and the destructor.
 */
#include "script/ScriptSleepHandler.h"

#include "platform/base/ThreadPool.h"

ScriptSleepHandlerThreaded::~ScriptSleepHandlerThreaded() {
  if (mbStarted) mDoneEvent.Wait();
}

void ScriptSleepHandlerThreaded::Update() {
  if (mDoneEvent.IsSet()) mbFinished = true;
}

void ScriptSleepHandlerThreaded::Start() {
  if (mbStarted) return;
  // Set before the job is handed over, so a repeated Start returns early and the destructor knows
  // there is an event to wait for.
  mbStarted = true;
  ThreadPool* pool = ThreadPool::GetDefaultPool(ThreadPool::eIO);
  if (!pool || !pool->Submit(&RunJob, this)) RunJob(this);
}

void ScriptSleepHandlerThreaded::RunJob(void* handler) {
  ScriptSleepHandlerThreaded* self = static_cast<ScriptSleepHandlerThreaded*>(handler);
  self->DoWork();
  self->mDoneEvent.Set();  // the last touch: the main thread may delete the handler from here on
}
