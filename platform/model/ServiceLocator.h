#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

namespace Yx {

/// The services that a host offers to the libraries, one of each type. Any thread.
class ServiceLocator {
public:
    static ServiceLocator& the()
    {
        static ServiceLocator locator;
        return locator;
    }

    /// Null removes it.
    template <class Service>
    void provide(std::shared_ptr<Service> service)
    {
        const std::scoped_lock lock(m_mutex);
        if (service)
            m_services[typeid(Service)] = std::move(service);
        else
            m_services.erase(typeid(Service));
    }

    /// Null when the host offers none.
    template <class Service>
    std::shared_ptr<Service> get() const
    {
        const std::scoped_lock lock(m_mutex);
        const auto found = m_services.find(typeid(Service));
        return found == m_services.end() ? nullptr : std::static_pointer_cast<Service>(found->second);
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::type_index, std::shared_ptr<void>> m_services;
};

} // namespace Yx
