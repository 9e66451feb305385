// Executes a program one line per step: the pending wait, the keyword dispatch, every
// command, loops and branches, and the end test.
#pragma once

#include "expressions.h"
#include "program_host.h"
#include "program_text.h"
#include "signal_tone.h"

#include <array>
#include <cstdint>
#include <string>

class Interpreter {
public:
    Interpreter(ProgramText& text, ProgramHost& host);

    // One step; returns whether the run goes on.
    bool ExecuteStep();
    // Called when a run starts: a new run may report an error again.
    void BeginRun();

    // Why the run was stopped early (nesting too deep); empty when it was not.
    const std::string& abortReason() const { return m_abortReason; }

    Evaluator evaluator;
    std::int32_t WaitMs = 0;
    bool MarkCurrentLine = true;
    ToneCommand toneCommand;

private:
    void runAusgang(const std::string& n);
    void runAusgaenge(const std::string& n);
    void runWarte(const std::string& n);
    void runSignalTon();
    void runSchreibe(std::string n, const std::string& stored);
    void runWiederhole();
    void runBis(const std::string& n);
    void runWenn(const std::string& n, const std::string& stored);
    void runSonst(const std::string& stored);
    void runEndeWenn();
    // First line after the current one with the given TAB count whose normalised form
    // contains one of the words; the line count when there is none.
    int findLine(int tabs, const char* word, const char* otherWord) const;
    void abort(const std::string& reason);
    void reportError(const std::string& message);

    ProgramText& m_text;
    ProgramHost& m_host;
    std::array<int, kNestingLevels> m_loopStart{};
    int m_branchDepth = 0;
    std::array<bool, kNestingLevels> m_branchTaken{};
    std::array<int, kNestingLevels> m_branchLevel{};
    std::string m_abortReason;
    bool m_errorReported = false;
};
