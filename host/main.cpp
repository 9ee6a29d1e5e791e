#include "Batch.h"
#include "Commands.h"
#include "MainWindow.h"
#include "Telling.h"
#include "base/Parallel.h"
#include "view3d/Library.h"
#include "view3d/dialogs/Dialogs.h"
#include "window/X11Surface.h"

#include <climits>
#include <csignal>
#include <iomanip>
#include <iostream>
#include <malloc.h>
#include <sys/resource.h>

namespace {

enum ExitStatus { Success = 0, Failure = 1, BadUsage = 2 };

/// A message that names a file whose name is not UTF-8, as the user can read it.
std::string readable(const char* message)
{
    return Kw_1_1::String(message).readable().utf8();
}

void listCommands()
{
    constexpr int idColumn = 42;
    for (const Yx::Command* command : Yx::UIDispatcher::getCommands())
        std::cout << std::left << std::setw(idColumn) << command->getId() << command->getTitle() << '\n';
}

/// Under a limit of address space, keeps the threads from using it up: each thread's heap of its own takes 64 MiB
/// of it, so that a dozen of them leave too little to start another thread, which ends the program. A few shared
/// heaps serve them as well, and the worker pool, which otherwise starts a thread on every core, starts one for
/// each share of the limit.
void fitThreadsToAnAddressSpaceLimit()
{
    constexpr int SharedHeaps = 2;
    constexpr rlim_t AddressSpacePerWorker = rlim_t(512) << 20;
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return;
    mallopt(M_ARENA_MAX, SharedHeaps);
    Kw_1_1::limitParallelism(int(std::min<rlim_t>(limit.rlim_cur / AddressSpacePerWorker, INT_MAX)));
}

void run(Host::Options options, char* programName)
{
    std::vector<Host::Path> typed = options.files;
    for (const auto& output : {options.screenshot, options.save, options.exportObjects, options.exportScans}) {
        if (output)
            typed.push_back(*output);
    }
    Host::setTypedNames(std::move(typed));
    std::ranges::for_each(options.commands, Host::checkCommandExists);
    if (options.screenshot || options.save || options.exportObjects || options.exportScans)
        return Host::runBatch(options);
    if (Yx::X11Surface::connection())
        return Host::runWindow(options, programName);

    options.screenshot = "yx3d-view.png";
    Host::runBatch(options);
    std::cout << "There is no display, so the view was written to " << options.screenshot->string() << ".\n";
}

} // namespace

int main(int argc, char* argv[])
{
    // Beyond a file size limit a write then fails with EFBIG, which every save reports, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    fitThreadsToAnAddressSpaceLimit();
    try {
        // The commands that the dialog library brings are listed and checked with all others.
        Yx3d::attachDialogs();
        const auto options = Host::Options::parse({argv + 1, argv + argc});
        if (options.help) {
            Yx3d::attach();
            std::cout << Host::Options::helpText();
        } else if (options.version)
            std::cout << "yx3d-host " YX3D_VERSION "\n";
        else if (options.listCommands)
            listCommands();
        else
            run(options, argv[0]);
        return Success;
    } catch (const Host::UsageError& error) {
        std::cerr << Host::messageLine(readable(error.what())) << " (see " << error.see << ").\n";
        return BadUsage;
    } catch (const Host::AlreadyTold&) {
    } catch (const std::bad_alloc&) {
        std::cerr << Host::messageLine("There is not enough memory.") << '\n';
    } catch (const std::exception& error) {
        std::cerr << Host::messageLine(readable(error.what())) << '\n';
    }
    return Failure;
}
