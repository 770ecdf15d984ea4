/*
 * Loads the sync back end from bytes linked into the program. The bytes are copied into an
 * anonymous memory file, opened with dlopen through its /proc/self/fd path, and the create
 * function found there returns the SyncBackEnd. LoadSyncBackEnd does this at most once per process
 * and remembers the result, whether it succeeded or failed.
 */
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "sync_back_end.h"

// These mark the bounds of the embedded module laid down by sync_back_end_image.cpp; the module is
// the bytes from begin up to end.
extern "C" const char almaquin_sync_back_end_begin[];
extern "C" const char almaquin_sync_back_end_end[];

namespace {

// From the program's own bytes through an anonymous file in memory, as the sound back
// end loads: nothing is written to disk, and no file lies beside the program.
SyncBackEnd* LoadModule(std::string& error) {
  const int file = ::memfd_create("almaquin-sync-back-end", MFD_CLOEXEC);
  if (file < 0) {
    error = std::string("memfd_create: ") + std::strerror(errno);
    return nullptr;
  }
  const char* bytes = almaquin_sync_back_end_begin;
  // write may take fewer bytes than asked, so the loop goes on from where it stopped. EINTR
  // retries, and any other failure or a zero-byte write gives up.
  for (const char* end = almaquin_sync_back_end_end; bytes < end;) {
    const ssize_t written = ::write(file, bytes, end - bytes);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error = std::string("write: ") + std::strerror(errno);
      ::close(file);
      return nullptr;
    }
    bytes += written;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(file);
  // RTLD_NOW resolves every symbol here, so an unresolved one fails now with dlerror's text
  // instead of at a later call.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ::close(file);
  if (module == nullptr) {
    error = ::dlerror();
    return nullptr;
  }
  auto create = reinterpret_cast<CreateSyncBackEndFunction>(::dlsym(module, CreateSyncBackEndName));
  if (create == nullptr) {
    error = ::dlerror();
    return nullptr;
  }
  return create();
}

}  // namespace

SyncBackEnd* LoadSyncBackEnd(std::string* error) {
  static std::once_flag once;
  static SyncBackEnd* backEnd = nullptr;
  static std::string why;
  // The loader uses call_once: concurrent first callers wait for the one load. A failed load is
  // never retried, and its reason is kept in `why` for every later caller.
  std::call_once(once, [] { backEnd = LoadModule(why); });
  if (backEnd == nullptr && error != nullptr)
    *error = "The sync's network module cannot be loaded: " + why;
  return backEnd;
}
