#pragma once

#include <string>

// The error state shared by every camera operation: the code of the most recent specific
// failure. Operations record a code and return its negation; a failure without a cause of its
// own records code 1, which keeps the cause a lower layer recorded.
class CCommError {
public:
    virtual ~CCommError() = default;

    int SetError(int code);
    // The same, with why it happened in the operator's words (which device, what the system
    // said), shown under the code's own text. Recording any other code drops it; code 1 keeps
    // the detail with the cause it belongs to.
    int SetError(int code, std::string detail);
    // Records code 1 whatever was recorded before: the program itself did something wrong
    // (a camera exchange started inside another), and no earlier cause may hide that.
    int SetSoftwareError();
    int GetError() const { return m_error; }

    // "ERROR - %1" around the text of the recorded code.
    std::string GetErrorText() const;
    // The same for any code.
    static std::string ErrorMessage(int code);
    // Why the recorded failure happened, or "" when there is nothing to add to its text.
    const std::string& GetErrorDetail() const { return m_detail; }

    // String id of the text for a code; codes outside 0..27 get the text of code 1.
    static unsigned ErrorText(int code);

    static constexpr int ERROR_CODE_MAX = 27;

private:
    int m_error = 0;
    std::string m_detail;
};
