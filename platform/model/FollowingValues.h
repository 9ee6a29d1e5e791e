#pragma once

namespace Yx {

/// While one lives, the thread's new values of state attributes mark nothing as changed: values that follow from
/// others, as a fit's figures follow where its object lies, change with what already marked the model, and come back
/// with it when a tool takes that back. Stored, they are saved as ever.
class FollowingValuesUnmarked {
public:
    FollowingValuesUnmarked() { ++depth(); }
    FollowingValuesUnmarked(const FollowingValuesUnmarked&) = delete;
    ~FollowingValuesUnmarked() { --depth(); }

    static bool isActive() { return depth() > 0; }

private:
    static int& depth()
    {
        thread_local int active = 0;
        return active;
    }
};

} // namespace Yx
