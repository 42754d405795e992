// Thread identity for the platform layer: which thread is the user-interface thread.
#pragma once

namespace plat {

// True on the user-interface thread (the thread that started the program, unless
// SetUiThread() was called from another one).
bool OnUiThread();
// Declares the calling thread the user-interface thread.
void SetUiThread();

}  // namespace plat
