// Whether the calling thread holds the system's loader lock: then no other thread can start or end (each
// runs every DLL's entry routine under that lock), so nothing may wait for one.
#pragma once

bool IsLoaderLockHeldByThisThread();
