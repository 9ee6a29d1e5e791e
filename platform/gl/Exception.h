#pragma once

#include <stdexcept>

namespace Tgx {

/// A shader that does not compile or link (with the driver's log), or data that does not fit its layout.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace Tgx
