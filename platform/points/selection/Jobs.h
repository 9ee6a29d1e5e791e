#pragma once

#include "base/Result.h"
#include "model/AttrContainer.h"

#include <mutex>

namespace Yx {

class ModelContext;
class SpatialPointsInput;

/// A result of a job that stands for something else, such as the volume of a selection.
class ObjectLinkAttrContainer : public AttrContainer {
    KW_CLASS(ObjectLinkAttrContainer, AttrContainer)
public:
    /// What the result stands for, such as a fit; null for none.
    SmartPtr<AttrContainer> getLinkedObject() const
    {
        std::scoped_lock lock(m_linkLock);
        return m_linked;
    }
    void setLinkedObject(SmartPtr<AttrContainer> linked)
    {
        std::scoped_lock lock(m_linkLock);
        m_linked = std::move(linked);
    }

private:
    mutable std::mutex m_linkLock;
    SmartPtr<AttrContainer> m_linked;
};

/// One named entry among a job's results; its field 0 holds the value.
class JobResultEntry : public AttrContainer {
    KW_CLASS(JobResultEntry, AttrContainer)
public:
    static constexpr FieldDefinition<AttrContainer> Value{0, "Result"};
    YX_FIELDS(Value)
};

/// The results of a job. It is the job's field 1.
class JobObjectInOut : public AttrContainer {
    KW_CLASS(JobObjectInOut, AttrContainer)
public:
    static constexpr const char* RESULT_NAME = "Result";
    /// What `JobObject::undo` is given when the undo needs no inputs.
    static constexpr int NO_INPUTS = 0;

    static constexpr FieldDefinition<JobResultEntry> Result{0, RESULT_NAME};
    YX_FIELDS(Result)
};

/// A step of work whose inputs are other jobs. Each input is run before the job, unless it is complete already.
/// Made on the UI thread; run on whichever thread runs its job manager, one run at a time.
class JobObject : public AttrContainer {
    KW_CLASS(JobObject, AttrContainer)
public:
    /// Notified when the job has run.
    static constexpr AttrDefinition<bool> Complete{2, "Complete"};
    YX_ATTRIBUTES(Complete)
    static constexpr FieldDefinition<AttrContainer> Settings{0, "Settings"};
    static constexpr FieldDefinition<JobObjectInOut> InOut{1, "InOut"};
    YX_FIELDS(Settings, InOut)

    void init(CreateType type, const AttrContainer* source) override;

    /// An input that stays with the job over all its runs. `activation` is kept for the job's own use.
    void setPermanentInput(unsigned index, SmartPtr<JobObject> job, int activation);
    void setPermanentInput(const String& name, SmartPtr<JobObject> job, int activation);
    SmartPtr<JobObject> getPermanentInput(unsigned index) const;
    /// Null when there is none of that name.
    SmartPtr<JobObject> findPermanentInput(const String& name) const;
    /// The name under which the input of that index is kept.
    virtual String getInputName(unsigned index) const;

    bool isComplete() const { return get(Complete); }
    /// The inputs that are not complete, then the job itself; then Complete is set and its observers are told.
    Result run();
    /// Called before `undo`, while the job is still listed.
    virtual void prepareUndo() {}
    /// Takes back what the run did; the job is then no longer complete.
    virtual void undo(int inputs);

    /// The container that the job's result entry holds; null without one.
    SmartPtr<AttrContainer> getResultLink() const;
    void setResultLink(SmartPtr<AttrContainer> value);

protected:
    virtual Result perform() { return Result::Ok; }

private:
    struct Input {
        String name;
        SmartPtr<JobObject> job;
        int activation = 0;
    };

    mutable std::mutex m_inputLock;
    std::vector<Input> m_inputs;
};

/// Holds a result that was made elsewhere, and so is complete as soon as it has one.
class ResultWrapperJob : public JobObject {
    KW_CLASS(ResultWrapperJob, JobObject)
};

/// Walks jobs.
class JobObjectVisitor {
public:
    enum : int { Continue = 0, Stop = 2 };
    virtual ~JobObjectVisitor() = default;
    virtual int visit(JobObject* job) = 0;
};

/// The undone jobs, which can be done again. Any thread.
class RedoStack {
public:
    void push(SmartPtr<JobObject> job);
    bool remove(const JobObject* job);
    void clear();
    bool empty() const;
    size_t size() const;
    /// Newest first, until the visitor stops.
    void runJobVisitor(JobObjectVisitor& visitor) const;

private:
    mutable std::mutex m_lock;
    std::vector<SmartPtr<JobObject>> m_jobs;
};

/// Runs a model's jobs for those who wait for their results. Any thread that holds no lock of the model.
class JobManagerInterface : public BaseNode {
    KW_CLASS(JobManagerInterface, BaseNode)
public:
    /// Runs the job, with the inputs that it needs, on the calling thread. With `wait`, the work that it put off to
    /// the model's thread has run as well when this returns.
    Result executeJob(SmartPtr<JobObject> job, bool wait);
    /// How many jobs it has run, for those who count them.
    int getNumJobsExecuted() const { return m_executed; }

private:
    std::atomic<int> m_executed = 0;
};

/// The model's jobs that have run and can be undone, oldest first, and the stack of those that were undone.
/// Both start empty with every model, so what a reopened model shows deleted is final. Any thread.
class JobManagerCompletion : public BaseNode {
    KW_CLASS(JobManagerCompletion, BaseNode)
public:
    /// The model's own.
    static SmartPtr<JobManagerCompletion> of(ModelContext* model);

    /// Runs the job to its end on the calling thread and lists it. `pointsInput` says which points it may change.
    Result runJob(SmartPtr<JobObject> job, bool keep, SmartPtr<SpatialPointsInput> pointsInput);
    /// Takes the job off the list without undoing it.
    bool removeJob(const JobObject* job);
    std::vector<SmartPtr<JobObject>> getJobs() const;
    /// True while `runJob` runs.
    bool isPerformingRunNow() const { return m_running > 0; }
    RedoStack& getRedoStack() { return m_redo; }

private:
    mutable std::mutex m_lock;
    std::vector<SmartPtr<JobObject>> m_jobs;
    std::atomic<int> m_running = 0;
    RedoStack m_redo;
};

} // namespace Yx
