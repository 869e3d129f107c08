#pragma once

// Numbers of the wizard's resources: dialog templates, their controls, the
// string table and the icons. Pages, front-ends and tests name resources
// through these constants; the numbers themselves are part of the data.

// Dialog templates.
inline constexpr int IDD_PAGE_PWD = 129;
inline constexpr int IDD_PAGE_LIC = 130;
inline constexpr int IDD_PAGE_DIR = 131;
inline constexpr int IDD_PAGE_RUN = 132;
inline constexpr int IDD_PAGE_FIN = 133;
inline constexpr int IDD_OVERWRITE = 135;

// Icons (drawn by the graphical front-end).
inline constexpr int IDI_APP = 128;
inline constexpr int IDI_OVERWRITE = 136;

// A control without a number (fixed labels and texts).
inline constexpr int IDC_STATIC = -1;

// Every page template: the banner carriers.
inline constexpr int IDC_TITLE = 1000;
inline constexpr int IDC_SUBTITLE = 1001;

// Template 129, password page.
inline constexpr int IDC_PWD_PASSWORD = 1002;

// Template 130, licence page.
inline constexpr int IDC_LIC_TEXT = 1002;
inline constexpr int IDC_LIC_ACCEPT = 1010;
inline constexpr int IDC_LIC_DECLINE = 1011;

// Template 131, target directory page.
inline constexpr int IDC_DIR_HINT_FREE = 1002;
inline constexpr int IDC_DIR_HINT_FORCED = 1003;
inline constexpr int IDC_DIR_TARGET = 1011;
inline constexpr int IDC_DIR_BROWSE = 1012;
inline constexpr int IDC_DIR_REQUIRED = 1013;
inline constexpr int IDC_DIR_AVAILABLE = 1014;
inline constexpr int IDC_DIR_VERDICT = 1016;
inline constexpr int IDC_DIR_OVERWRITE = 1022;

// Template 132, run page.
inline constexpr int IDC_RUN_PROGRESS = 1017;
inline constexpr int IDC_RUN_STATUS = 1018;
inline constexpr int IDC_RUN_RESTART = 1019;
inline constexpr int IDC_RUN_ABORT = 1020;
inline constexpr int IDC_RUN_HINT = 1030;

// Template 133, finish page.
inline constexpr int IDC_FIN_AUTORUN = 1021;
inline constexpr int IDC_FIN_TARGET = 1023;

// Template 135, overwrite prompt. Yes, Skip and Cancel carry the standard
// answer numbers (see ButtonId in ui/MessageBox.h): 6, 7 and 2.
inline constexpr int IDC_OVW_YES = 6;
inline constexpr int IDC_OVW_YES_TO_ALL = 1024;
inline constexpr int IDC_OVW_SKIP = 7;
inline constexpr int IDC_OVW_SKIP_ALL = 1026;
inline constexpr int IDC_OVW_CANCEL = 2;
inline constexpr int IDC_OVW_TEXT = 1025;

// String table.
inline constexpr int IDS_ERR_LOAD_PROJECT = 200;
inline constexpr int IDS_ERR_WRONG_PASSWORD = 201;
inline constexpr int IDS_ERR_DIR_INVALID = 202;
inline constexpr int IDS_ERR_DIR_RELATIVE = 203;
inline constexpr int IDS_ERR_DIR_IS_FILE = 204;
inline constexpr int IDS_ERR_DIR_CREATE = 205;
inline constexpr int IDS_ERR_EXTRACT = 206;
inline constexpr int IDS_ERR_ABORTED = 207;
inline constexpr int IDS_ERR_AUTORUN = 208;
inline constexpr int IDS_STATUS_READING = 270;
inline constexpr int IDS_STATUS_CREATE_DIR = 271;
inline constexpr int IDS_STATUS_EXTRACTING = 272;
inline constexpr int IDS_STATUS_DECRYPTING = 273;
inline constexpr int IDS_ASK_LOW_SPACE = 300;
inline constexpr int IDS_ASK_OVERWRITE = 301;
inline constexpr int IDS_ASK_CONTINUE = 302;
inline constexpr int IDS_ASK_CREATE_DIR = 303;
inline constexpr int IDS_SPACE_OK = 500;
inline constexpr int IDS_SPACE_LOW = 501;
inline constexpr int IDS_SHEET_CAPTION = 502;
inline constexpr int IDS_BROWSE_TITLE = 503;
