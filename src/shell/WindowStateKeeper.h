#pragma once

// Keeps the main window maximized: the first restore from a maximized state that was reached
// from normal or minimized is turned back into maximized; the next restore is let through.

class WindowStateKeeper
{
public:
    enum State { Normal, Minimized, Maximized };

    // Called on every state change; true when the window must be maximized again.
    bool stateChanged(State newState)
    {
        switch (newState) {
        case Minimized:
            if (m_previous == Normal)
                m_allowNormal = true;
            m_previous = Minimized;
            break;
        case Maximized:
            if (m_previous == Normal || m_previous == Minimized)
                m_allowNormal = false;
            m_previous = Maximized;
            break;
        case Normal:
            if (m_previous == Minimized)
                m_allowNormal = true;
            m_previous = Normal;
            break;
        }
        if (newState == Normal && !m_allowNormal) {
            m_previous = Maximized;
            m_allowNormal = true;
            return true;
        }
        return false;
    }

    State previous() const { return m_previous; }
    bool allowNormal() const { return m_allowNormal; }

private:
    State m_previous = Maximized;
    bool m_allowNormal = true;
};
