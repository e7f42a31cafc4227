// What the matcher throws (by value) when it gives up; catch const Tessel2Exception&.
#pragma once

#include <exception>

class Tessel2Exception : public std::exception {
public:
    const char* what() const noexcept override { return "matching failed"; }
};

// The pairing tried its whole budget of candidate patterns without a confirmed one.
class Tessel2MaximumRepetitionCountException : public Tessel2Exception {
public:
    const char* what() const noexcept override { return "maximum repetition count reached"; }
};

// Too few stars, too few confirmed pairs, or a centre outside the search radius.
class Tessel2ExaminationFailedException : public Tessel2Exception {
public:
    const char* what() const noexcept override { return "examination failed"; }
};

// Interrupt() was called while locating.
class Tessel2InterruptedException : public Tessel2Exception {
public:
    const char* what() const noexcept override { return "interrupted"; }
};
