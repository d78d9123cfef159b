// What the user space's cloud transfers need of the HTTP client, installed
// by the cloud sync manager while it exists (ResourceUserSpace::TransferHooks).
//
// Threads: install and remove on the main thread; the hooks run on the
// "HTTP" pool.
#pragma once

void InstallCloudTransferHooks();
void RemoveCloudTransferHooks();
