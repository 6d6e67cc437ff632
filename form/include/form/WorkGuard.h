#pragma once
// One piece of the user's work at a time. A save, a close, an apply or a command may run the
// event loop (a question, a call into the web engine); work asked for meanwhile must not start
// inside it, where it would find the first one's document or view half done or gone.

class CWorkGuard {
public:
    CWorkGuard() : m_bFree(s_nDepth == 0) { ++s_nDepth; }
    ~CWorkGuard() { --s_nDepth; }
    CWorkGuard(const CWorkGuard&) = delete;
    CWorkGuard& operator=(const CWorkGuard&) = delete;

    // False: other work was running when this began, and this must not go on.
    bool IsFree() const { return m_bFree; }
    static bool IsBusy() { return s_nDepth > 0; }

private:
    bool m_bFree;
    static inline int s_nDepth = 0;
};
