#pragma once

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

// The description of whatever a step threw, for the error report.
QString DescribeCurrentException();
