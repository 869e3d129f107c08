#pragma once

// Installs a replacement for one of the process-wide platform services for
// the lifetime of the object and puts the previous one back afterwards.
// `Set` is the service's setter: it installs its argument (nullptr means the
// system's own implementation) and returns what was installed before.
template <class TInterface, TInterface* (*Set)(TInterface*)>
class CScopedOverride {
public:
    explicit CScopedOverride(TInterface& replacement) : m_pPrevious(Set(&replacement)) {}
    ~CScopedOverride() { Set(m_pPrevious); }

    CScopedOverride(const CScopedOverride&) = delete;
    CScopedOverride& operator=(const CScopedOverride&) = delete;

private:
    TInterface* m_pPrevious;
};
