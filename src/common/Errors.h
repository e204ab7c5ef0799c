#pragma once

#include <QFileDevice>
#include <QString>
#include <stdexcept>

// The one error type that crosses our own routines. Its description is what the
// error report shows to the user, so it is worded for people, not for logs.
class OrrindaleError : public std::runtime_error {
public:
    explicit OrrindaleError(const QString& description)
        : std::runtime_error(description.toStdString()), m_description(description) {}
    const QString& description() const { return m_description; }

private:
    QString m_description;
};

// The office went away (it crashed or was ended) while it was being used.
class OfficeAwayError : public OrrindaleError {
public:
    using OrrindaleError::OrrindaleError;
};

// The office program is missing, cannot be started or ended with an error before it
// answered: no wait would help.
class OfficeMissingError : public OrrindaleError {
public:
    using OrrindaleError::OrrindaleError;
};

// A wait was given up because the work was asked to stop: nothing failed, and
// nothing is reported.
class StopRequestedError : public OrrindaleError {
public:
    StopRequestedError() : OrrindaleError(QStringLiteral("Stopped.")) {}
};

// Said while the work goes on by itself (the office ended and the join carries on in
// a new one): a step's report all the same, but nothing waits for the user to answer it.
class GoingOnNotice : public OrrindaleError {
public:
    using OrrindaleError::OrrindaleError;
};

// The disk is full: said in the system's words ("No space left on device").
class DiskFullError : public OrrindaleError {
public:
    using OrrindaleError::OrrindaleError;
};

// An input file that cannot be joined at all, with the reason in a few plain words
// ("not a spreadsheet", "password-protected") for one-line messages.
class UnusableInputError : public OrrindaleError {
public:
    UnusableInputError(const QString& description, QString reason)
        : OrrindaleError(description), m_reason(std::move(reason)) {}
    const QString& reason() const { return m_reason; }

private:
    QString m_reason;
};

// The system's reason for an error number ("No space left on device").
QString SystemReason(int error);
// Why a file failed: Qt's words, or errno's where a buffered write left Qt with only
// "Unknown error". Call it at once, before errno changes.
QString FileErrorReason(const QFileDevice& file);

// The description of whatever a step threw, for the error report.
QString DescribeCurrentException();
