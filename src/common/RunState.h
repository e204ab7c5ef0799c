#pragma once

#include "common/StopFlag.h"

// How a piece of work that drives the office stands, one state shared by its loop and
// the runner of its steps: it runs until it is asked to stop or its office goes away.
// Two words for the office's end: "away", it went (crashed or was ended) and may be
// reached again (officeBack); "lost", it could not be reached again and is gone for
// this work.
class RunState {
public:
    // asked: set from any thread to ask the work to stop; none, only a step's given-up
    // wait stops it.
    explicit RunState(const StopFlag* asked = nullptr) : m_asked(asked) {}

    // Asked to stop, or a step gave up a wait: from then on the work counts as stopped.
    bool stopped() {
        if (m_asked && m_asked->requested())
            m_stopped = true;
        return m_stopped;
    }
    const StopFlag* stopFlag() const { return m_asked; }
    // A part of the work saw the stop and ended early: the work stops as if asked.
    void stop() { m_stopped = true; }
    // A step gave up waiting for the office because the work was asked to stop: the
    // later steps are not tried (each would only wait again), and nothing is reported.
    void waitGivenUp() { m_stopped = m_waitGivenUp = true; }
    bool hasGivenUpWaiting() const { return m_waitGivenUp; }

    // The office went away: that is reported once, where it happened, and the later
    // steps are not tried until it is back.
    void officeAway() {
        if (m_office == Office::Here)
            m_office = Office::Away;
    }
    void officeBack() { m_office = Office::Here; }
    // It could not be reached again: the work ends with what it did.
    void officeLost() { m_office = Office::Lost; }
    bool isOfficeAway() const { return m_office == Office::Away; }
    bool isOfficeLost() const { return m_office == Office::Lost; }

    // Neither stopped nor without its office.
    bool running() { return !stopped() && m_office == Office::Here; }

    // How far what the work made may be finished once its loop has ended.
    enum class Finish {
        Nothing,    // the office went away or was lost, and what it held went with it
        AsItStands, // asked to stop: what was made is left whole, and nothing added
        Whole,      // the work ran to its end
    };
    Finish mayFinish() {
        if (m_office != Office::Here)
            return Finish::Nothing;
        return stopped() ? Finish::AsItStands : Finish::Whole;
    }

private:
    enum class Office { Here, Away, Lost };
    const StopFlag* m_asked;
    bool m_stopped = false;
    bool m_waitGivenUp = false;
    Office m_office = Office::Here;
};
