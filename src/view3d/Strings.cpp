#include "view3d/Strings.h"

#include "base/Module.h"

namespace Yx3d {
namespace {

constexpr std::pair<int, const char*> entry(StringId id, const char* text)
{
    return {static_cast<int>(id), text};
}

const Module::StringTable table{
    entry(StringId::SynchronizationError, "Synchronization Error, Operation aborted"),
};

} // namespace

String loadString(StringId id)
{
    return Module::loadString(static_cast<int>(id));
}

} // namespace Yx3d
