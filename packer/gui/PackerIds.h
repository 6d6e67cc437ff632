/*
 * Gives each control of the packer dialog a distinct id, 1000 to 1013, so events and lookups can
 * tell the controls apart.
 */
#pragma once
// Control ids of the packer dialog.

enum PackerControlId : int {
    IDC_SOUND_LIST = 1000,
    IDC_ADD_WAV = 1001,
    IDC_DELETE_WAV = 1002,
    IDC_SAVE_PACK = 1003,
    IDC_PROGRAMMING_PACK = 1004,
    IDC_SOUND_NAME = 1005,
    IDC_SOUND_SIZE = 1006,
    IDC_PACK_SIZE = 1007,
    IDC_CHANGE = 1008,
    IDC_LOAD_PACK = 1009,
    IDC_PLAY = 1010,
    IDC_STOP = 1011,
    IDC_SOUND_FREC = 1012,
    IDC_CONVERT_ADD = 1013,
};
