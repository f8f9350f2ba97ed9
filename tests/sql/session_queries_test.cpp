// When the session browser refreshes itself.
#include "sql/SessionQueries.h"

#include <gtest/gtest.h>

// Plays short series of period changes and stop-box clicks against a fresh TRefreshTimerRule and
// compares the refresh interval after each step.
TEST(SessionRefreshTimer, FollowsThePeriodAndTheStopBox)
{
    // Steps: 's' n sets the period, 't' ticks Stop Refresh, 'u' unticks it.
    struct Step { char action; int seconds; int interval; };
    // Each step carries the milliseconds expected right after it, 0 meaning no refresh. In the
    // stop-box case a period of 7 set while stopped gives 0 at first, and 7000 once the box is
    // unticked.
    struct Case { const char* name; std::vector<Step> steps; };
    const Case cases[] = {
        {"5 s while the spin shows 10 until changed", {}},
        {"the period once changed", {{'s', 10, 10000}, {'s', 3, 3000}}},
        {"0 stops it", {{'s', 0, 0}, {'s', 2, 2000}}},
        {"the stop box stops it and keeps the period", {{'t', 0, 0}, {'s', 7, 0}, {'u', 0, 7000}}},
        {"unticked before any change: 5 s again", {{'t', 0, 0}, {'u', 0, 5000}}},
        {"unticked with the period at 0: still stopped", {{'s', 0, 0}, {'t', 0, 0}, {'u', 0, 0}}},
    };
    for (const Case& c : cases) {
        TRefreshTimerRule rule;
        EXPECT_EQ(rule.interval(), 5000) << c.name;
        EXPECT_EQ(rule.shownSeconds(), 10);
        for (const Step& s : c.steps) {
            if (s.action == 's')
                rule.periodChanged(s.seconds);
            else
                rule.setStopped(s.action == 't');
            EXPECT_EQ(rule.interval(), s.interval) << c.name << " after " << s.action << s.seconds;
        }
    }
}
