#pragma once

#include "base/Vec.h"

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>

namespace Yx {

/// Points could not be read or stored. `what()` is a sentence for the user that names the file and the place.
class PointDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A file that stores points could not be made or written: its folder is missing or read-only, or the disk is full.
class PointWriteError : public PointDataError {
public:
    using PointDataError::PointDataError;
};

/// The progress callback asked to stop.
class PointWorkCancelled : public std::runtime_error {
public:
    PointWorkCancelled() : std::runtime_error("The operation was cancelled.") {}
    /// A sentence that names what was cancelled.
    explicit PointWorkCancelled(const std::string& sentence) : std::runtime_error(sentence) {}
};

/// Hears how much of a job is done, from 0 to 1, and answers false to cancel it. One call at a time, on any thread.
using PointProgress = std::function<bool(double fraction)>;

/// Tells `progress`, which may be empty, and throws PointWorkCancelled when it answers false.
inline void reportProgress(const PointProgress& progress, double fraction)
{
    if (progress && !progress(fraction))
        throw PointWorkCancelled();
}

struct SourcePoint {
    Vec3d<double> position; ///< In metres.
    Rgb8 color;
};

/// A cloud as a stream, so that it never has to fit into memory.
class PointSource {
public:
    /// Takes a batch, best of some ten thousand points, and the share of the whole stream that the batch makes up
    /// (an estimate will do; it only feeds the progress). May be called from several threads at once.
    using Sink = std::function<void(std::span<const SourcePoint> batch, double share)>;

    virtual ~PointSource() = default;

    /// Hands every point to `sink`, in any order; each call yields the same points. Positions that are not finite may
    /// be among them, and consumers drop those. Throws PointDataError, and lets the sink's exceptions pass: that is
    /// how a read is cancelled.
    virtual void read(const Sink& sink) const = 0;

    /// A text that changes whenever the points do; it keys the cache. For a file, see fileIdentity() in OctreeCache.h.
    virtual std::string identity() const = 0;

    /// False when the colours mean nothing; the builder then tints the cloud by height.
    virtual bool hasColor() const { return true; }
};

} // namespace Yx
