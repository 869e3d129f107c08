#pragma once

#include <string>

#include "wizard/PageBase.h"

// The password page: first page of a protected archive's wizard. It lets the
// wizard go on only with a password that the archive accepts; the accepted
// password's key stays in theProject for the extraction.
class CPagePwd : public CPageBase {
public:
    CPagePwd();
    ~CPagePwd() override;
    CPagePwd(const CPagePwd&) = delete;
    CPagePwd& operator=(const CPagePwd&) = delete;

protected:
    void DoDataExchange(CDataExchange& dx) override;

private:
    std::string m_strPassword;
};
