/*
 * Fixed ids from 1000 up let the dialog's event table route each control's events, and let
 * FindWindow find the buttons.
 */
#pragma once
// Control ids of the programmer dialog.

enum ProgrammerControlId : int {
    IDC_LOG = 1000,
    IDC_PATH = 1001,
    IDC_ADDRESS = 1002,
    IDC_PROGRAMMING = 1003,
    IDC_PORT = 1004,
    IDC_DEVICES = 1005,
    IDC_FIND = 1006,
    IDC_CHANGE = 1007,
    IDC_MESSAGE = 1008,
    IDC_PROGRESS = 1009,
    IDC_SEND = 1010,
    IDC_SPEED = 1011,
};
