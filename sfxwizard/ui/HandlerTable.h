#pragma once

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

// A window's message-table handlers, by control id. A window maps a few
// ids, so a list searched in order serves (and, unlike a tree, brings no
// code of its own into the stub).
class CHandlerTable {
public:
    // Maps nId to handler, in place of any handler it had. Windows map their
    // handlers when they are made: a handler must not map into its own
    // table while it runs, as the list may move its handlers.
    void Set(int nId, std::function<void()> handler) {
        if (auto* pHandler = Find(nId); pHandler != nullptr) {
            *pHandler = std::move(handler);
        } else {
            m_entries.emplace_back(nId, std::move(handler));
        }
    }

    // The handler of nId, or nullptr when there is none.
    [[nodiscard]] std::function<void()>* Find(int nId) {
        const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                     [nId](const auto& entry) { return entry.first == nId; });
        return it == m_entries.end() ? nullptr : &it->second;
    }

private:
    std::vector<std::pair<int, std::function<void()>>> m_entries;
};
