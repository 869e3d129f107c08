// The per-thread variables of the C++ runtime (thread_local, and the
// exception state that every thread keeps), on the system's fiber-local
// storage. The compiler reaches a thread_local variable through a control
// object and __emutls_get_address; the runtime's own version of that call
// sits on the posix thread library, which would otherwise be linked into
// every program for nothing else (the programs' threads are our own).
//
// Each variable gets an index, once, the first time that any thread asks for
// it. Each thread has an array of its variables' blocks, allocated as they
// are first asked for and freed when the thread ends. No call here throws or
// uses a thread_local variable: the exception machinery calls in.
#include <malloc.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Win32Api.h"

namespace {

// Laid out by the compiler, one for each thread_local variable.
struct SControl {
    std::size_t m_nSize;
    std::size_t m_nAlign;
    std::uintptr_t m_nIndex;  // 0 until the first use gives it one
    const void* m_pInitial;   // its first bytes, or none for zeros
};

// One thread's blocks: m_slots[index - 1] for the variable of that index.
struct SThreadBlocks {
    std::size_t m_nCount;
    void** m_slots;
};

SRWLOCK g_lock = SRWLOCK_INIT;  // over the two below
std::uintptr_t g_nIndices = 0;
DWORD g_nSlot = FLS_OUT_OF_INDEXES;

void WINAPI FreeThreadBlocks(void* data) {
    auto* blocks = static_cast<SThreadBlocks*>(data);
    if (blocks == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < blocks->m_nCount; ++i) {
        _aligned_free(blocks->m_slots[i]);
    }
    std::free(blocks->m_slots);
    std::free(blocks);
}

[[noreturn]] void OutOfMemory() { std::abort(); }

std::uintptr_t IndexOf(SControl& control) {
    std::uintptr_t index = __atomic_load_n(&control.m_nIndex, __ATOMIC_ACQUIRE);
    if (index != 0) {
        return index;
    }
    AcquireSRWLockExclusive(&g_lock);
    if (g_nSlot == FLS_OUT_OF_INDEXES) {
        g_nSlot = FlsAlloc(&FreeThreadBlocks);
        if (g_nSlot == FLS_OUT_OF_INDEXES) {
            OutOfMemory();
        }
    }
    index = __atomic_load_n(&control.m_nIndex, __ATOMIC_RELAXED);
    if (index == 0) {
        index = ++g_nIndices;
        __atomic_store_n(&control.m_nIndex, index, __ATOMIC_RELEASE);
    }
    ReleaseSRWLockExclusive(&g_lock);
    return index;
}

DWORD Slot() {
    // Set before any index is handed out, under the lock that handed it out.
    AcquireSRWLockShared(&g_lock);
    const DWORD slot = g_nSlot;
    ReleaseSRWLockShared(&g_lock);
    return slot;
}

SThreadBlocks& BlocksWithRoomFor(std::uintptr_t index) {
    const DWORD slot = Slot();
    auto* blocks = static_cast<SThreadBlocks*>(FlsGetValue(slot));
    if (blocks == nullptr) {
        blocks = static_cast<SThreadBlocks*>(std::calloc(1, sizeof(SThreadBlocks)));
        if (blocks == nullptr || !FlsSetValue(slot, blocks)) {
            OutOfMemory();
        }
    }
    if (blocks->m_nCount < index) {
        // Room for the variables that have indices by now, and a few more.
        const std::size_t count = index + 16;
        void** slots = static_cast<void**>(std::realloc(blocks->m_slots, count * sizeof(void*)));
        if (slots == nullptr) {
            OutOfMemory();
        }
        std::memset(slots + blocks->m_nCount, 0, (count - blocks->m_nCount) * sizeof(void*));
        blocks->m_slots = slots;
        blocks->m_nCount = count;
    }
    return *blocks;
}

void* NewBlock(const SControl& control) {
    const std::size_t align = control.m_nAlign < sizeof(void*) ? sizeof(void*) : control.m_nAlign;
    void* block = _aligned_malloc(control.m_nSize == 0 ? 1 : control.m_nSize, align);
    if (block == nullptr) {
        OutOfMemory();
    }
    if (control.m_pInitial != nullptr) {
        std::memcpy(block, control.m_pInitial, control.m_nSize);
    } else {
        std::memset(block, 0, control.m_nSize);
    }
    return block;
}

}  // namespace

extern "C" void* __emutls_get_address(void* variable) {
    SControl& control = *static_cast<SControl*>(variable);
    const std::uintptr_t index = IndexOf(control);
    SThreadBlocks& blocks = BlocksWithRoomFor(index);
    void*& block = blocks.m_slots[index - 1];
    if (block == nullptr) {
        block = NewBlock(control);
    }
    return block;
}

// For variables that are common symbols (C's tentative definitions): the
// largest size and alignment that any unit declares, and the initial bytes
// of the unit that gives that size.
extern "C" void __emutls_register_common(void* variable, std::size_t size, std::size_t align, const void* initial) {
    auto* control = static_cast<SControl*>(variable);
    if (control->m_nSize < size) {
        control->m_nSize = size;
        control->m_pInitial = nullptr;
    }
    if (control->m_nAlign < align) {
        control->m_nAlign = align;
    }
    if (initial != nullptr && size == control->m_nSize) {
        control->m_pInitial = initial;
    }
}
