#include "link/CommError.h"

#include <utility>

#include "resources/StringTable.h"

int CCommError::SetError(int code)
{
    if (code != 1) {
        m_error = code;
        m_detail.clear();
    } else if (m_error == 0) {
        // A failure whose lower layers recorded nothing must still read as a failure to the
        // caller; code 1 is the text for exactly this situation.
        m_error = 1;
    }
    return -m_error;
}

int CCommError::SetError(int code, std::string detail)
{
    // Code 1 over an earlier cause keeps that cause, and its detail with it.
    const bool takesDetail = code != 1 || m_error == 0;
    const int r = SetError(code);
    if (takesDetail) {
        m_detail = std::move(detail);
    }
    return r;
}

int CCommError::SetSoftwareError()
{
    m_error = 1;
    m_detail.clear();
    return -1;
}

std::string CCommError::GetErrorText() const
{
    return ErrorMessage(m_error);
}

std::string CCommError::ErrorMessage(int code)
{
    const std::string message = FormatString(LoadString(ErrorText(code)), {""});
    return FormatString(LoadString(IDS_ERROR_WRAPPER), {message});
}

unsigned CCommError::ErrorText(int code)
{
    if (code < 0 || code > ERROR_CODE_MAX) {
        code = 1;
    }
    // 62127 is the wrapper text, so codes 26 and 27 sit one id further on.
    return code >= 26 ? IDS_ERROR_FIRST + code + 1 : IDS_ERROR_FIRST + code;
}
