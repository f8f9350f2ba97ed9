#pragma once

// One wait at a time in the whole program. A statement or a program that the GUI thread waits
// for runs a nested event loop, and timers still fire inside it: a timer that started a query
// or another wait there would nest one wait in another, and the outer one could only end after
// the inner one. Every such wait holds the gate while it runs; a timer that finds it held lets
// that turn pass and does its work on the next one.
class BusyGate
{
public:
    // True while some wait holds the gate.
    static bool busy();

    // Holds the gate from its construction to its destruction; holds nest.
    class Hold
    {
    public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    };
};
