// A library that a test preloads into the program to hold one write of a file until the test lets it go, so that
// the test meets the program while the work that writes the file is certainly still running.
//
// The program writes a file under a temporary name beside it, "." followed by the file's name and more, and renames
// it when it is whole. The first write to such a temporary of HELD_WRITE_TARGET waits, on the program's thread that
// makes it, until the file HELD_WRITE_TARGET.go exists; while it waits, HELD_WRITE_TARGET.held exists. Every other
// write, and every write after that one, passes straight on.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <time.h>

namespace {

constexpr int NoDescriptor = -1;
/// How often the held write looks for the test's word. The test has none to give sooner.
constexpr timespec LookAgainAfter{0, 5'000'000};

/// The temporary's descriptor until its first write has been held; then none again.
std::atomic<int> heldDescriptor = NoDescriptor;
std::atomic<bool> hasHeld = false;

const char* target()
{
    static const char* const path = std::getenv("HELD_WRITE_TARGET");
    return path;
}

/// Whether `path` names a temporary of the target: in its folder, with its name after the leading dot.
bool isTemporaryOfTarget(const char* path)
{
    if (!target() || !path)
        return false;
    const std::string file = target();
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : file.substr(0, slash + 1);
    const std::string prefix = folder + "." + file.substr(folder.size()) + ".";
    return std::strncmp(path, prefix.c_str(), prefix.size()) == 0;
}

bool exists(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

void holdUntilLetGo()
{
    const std::string file = target();
    ::close(::creat((file + ".held").c_str(), 0600));
    while (!exists(file + ".go"))
        ::nanosleep(&LookAgainAfter, nullptr);
}

template <class Function>
Function* next(const char* name)
{
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

int noteIfTemporary(int descriptor, const char* path, int flags)
{
    if (descriptor >= 0 && (flags & O_CREAT) && !hasHeld && isTemporaryOfTarget(path))
        heldDescriptor = descriptor;
    return descriptor;
}

mode_t modeOf(int flags, va_list arguments)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(arguments, int)) : 0;
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    static auto* const real = next<int(const char*, int, ...)>("open");
    return noteIfTemporary(real(path, flags, mode), path, flags);
}

int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    static auto* const real = next<int(const char*, int, ...)>("open64");
    return noteIfTemporary(real(path, flags, mode), path, flags);
}

ssize_t write(int descriptor, const void* bytes, size_t count)
{
    static auto* const real = next<ssize_t(int, const void*, size_t)>("write");
    int held = descriptor;
    if (descriptor >= 0 && heldDescriptor.compare_exchange_strong(held, NoDescriptor)) {
        hasHeld = true;
        holdUntilLetGo();
    }
    return real(descriptor, bytes, count);
}

} // extern "C"
