/*
 * Runs jobs after the inputs they depend on, and keeps the lists of jobs done and undone. `run`
 * first brings the inputs to completion, then calls `perform` and sets Complete, so that another
 * job sharing the input does not repeat its work until `undo` clears the mark. A result travels
 * through the InOut field: `setResultLink` leaves it there and the job that has this one as input
 * reads it. No list's lock is held while a job runs or is visited.
 */
#include "points/selection/Jobs.h"

#include "base/OnScopeExit.h"
#include "model/Functors.h"
#include "model/ModelContext.h"

#include <optional>

namespace Yx {

void JobObject::init(CreateType type, const AttrContainer* source)
{
    // The base runs first, so that an InOut it has already put in place is kept.
    AttrContainer::init(type, source);
    if (!getField(InOut))
        setField(InOut, make<JobObjectInOut>());
}

void JobObject::setPermanentInput(unsigned index, SmartPtr<JobObject> job, int activation)
{
    setPermanentInput(getInputName(index), std::move(job), activation);
}

void JobObject::setPermanentInput(const String& name, SmartPtr<JobObject> job, int activation)
{
    std::scoped_lock lock(m_inputLock);
    // A name holds one input at most. A replaced input moves to the end of the run order: setting
    // A again in A, B, C gives B, C, A. A null job just removes the entry.
    std::erase_if(m_inputs, [&](const Input& input) { return input.name == name; });
    if (job)
        m_inputs.push_back({name, std::move(job), activation});
}

SmartPtr<JobObject> JobObject::getPermanentInput(unsigned index) const
{
    return findPermanentInput(getInputName(index));
}

SmartPtr<JobObject> JobObject::findPermanentInput(const String& name) const
{
    std::scoped_lock lock(m_inputLock);
    const auto found = std::ranges::find(m_inputs, name, &Input::name);
    return found != m_inputs.end() ? found->job : nullptr;
}

String JobObject::getInputName(unsigned index) const
{
    return String("Input") << String::printf("%u", index);
}

Result JobObject::run()
{
    std::vector<Input> inputs;
    {
        std::scoped_lock lock(m_inputLock);
        // Runs on a copy, so the lock is free while inputs run; a change made meanwhile counts
        // from the next run.
        inputs = m_inputs;
    }
    for (const Input& input : inputs) {
        // The first input that fails ends the run before `perform`. Inputs completed by then stay
        // complete, so another try resumes at the failed one.
        if (!input.job->isComplete())
            if (const Result result = input.job->run(); result != Result::Ok)
                return result;
    }
    const Result result = perform();
    // Going through false makes a repeated run a change of value too, not only the first. A failed
    // run leaves Complete as it was.
    if (result == Result::Ok) {
        set(Complete, false);
        set(Complete, true);
    }
    return result;
}

void JobObject::undo(int /*inputs*/)
{
    set(Complete, false);
}

SmartPtr<AttrContainer> JobObject::getResultLink() const
{
    const auto* inOut = field(InOut);
    // Each step may be missing, and a missing one gives null.
    const auto* entry = inOut ? inOut->field(JobObjectInOut::Result) : nullptr;
    return entry ? SmartPtr<AttrContainer>(entry->getField(JobResultEntry::Value)) : nullptr;
}

void JobObject::setResultLink(SmartPtr<AttrContainer> value)
{
    auto* inOut = field(InOut);
    if (!inOut)
        return;
    const auto entry = make<JobResultEntry>();
    entry->setName(JobObjectInOut::RESULT_NAME);
    entry->setField(JobResultEntry::Value, std::move(value));
    inOut->setField(JobObjectInOut::Result, entry);
}

void RedoStack::push(SmartPtr<JobObject> job)
{
    std::scoped_lock lock(m_lock);
    m_jobs.push_back(std::move(job));
}

bool RedoStack::remove(const JobObject* job)
{
    std::scoped_lock lock(m_lock);
    return std::erase_if(m_jobs, [&](const auto& listed) { return listed == job; }) > 0;
}

void RedoStack::clear()
{
    std::scoped_lock lock(m_lock);
    m_jobs.clear();
}

bool RedoStack::empty() const
{
    std::scoped_lock lock(m_lock);
    return m_jobs.empty();
}

size_t RedoStack::size() const
{
    std::scoped_lock lock(m_lock);
    return m_jobs.size();
}

void RedoStack::runJobVisitor(JobObjectVisitor& visitor) const
{
    std::vector<SmartPtr<JobObject>> jobs;
    {
        std::scoped_lock lock(m_lock);
        // The visitor may push to or remove from this stack, as it walks a copy that also keeps
        // the jobs alive.
        jobs = m_jobs;
    }
    for (auto job = jobs.rbegin(); job != jobs.rend(); ++job) {
        if (visitor.visit(job->get()) & JobObjectVisitor::Stop)
            return;
    }
}

SmartPtr<JobManagerInterface> ModelContext::getJobManagerInterface()
{
    return service<JobManagerInterface>();
}

Result JobManagerInterface::executeJob(SmartPtr<JobObject> job, bool wait)
{
    if (!job)
        return Result::Missing;
    // Counted before the run, so jobs that fail count too.
    ++m_executed;
    // Lives until after `run` has returned its result, as locals are destroyed last; without
    // `wait` it is never made.
    std::optional<FunctorThreadSync> putOff;
    if (wait)
        putOff.emplace();
    return job->run();
}

SmartPtr<JobManagerCompletion> JobManagerCompletion::of(ModelContext* model)
{
    return model ? model->service<JobManagerCompletion>() : nullptr;
}

Result JobManagerCompletion::runJob(SmartPtr<JobObject> job, bool keep, SmartPtr<SpatialPointsInput> /*pointsInput*/)
{
    if (!job)
        return Result::Missing;
    // A counter rather than a flag, since runs may overlap or nest; the scope exit lowers it on an
    // exception too.
    ++m_running;
    OnScopeExit done([this] { --m_running; });
    const Result result = job->run();
    // Failed jobs are not listed, as are those run without `keep`.
    if (result == Result::Ok && keep) {
        std::scoped_lock lock(m_lock);
        m_jobs.push_back(std::move(job));
    }
    return result;
}

bool JobManagerCompletion::removeJob(const JobObject* job)
{
    std::scoped_lock lock(m_lock);
    return std::erase_if(m_jobs, [&](const auto& listed) { return listed == job; }) > 0;
}

std::vector<SmartPtr<JobObject>> JobManagerCompletion::getJobs() const
{
    std::scoped_lock lock(m_lock);
    return m_jobs;
}

} // namespace Yx
