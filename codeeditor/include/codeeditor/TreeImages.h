#pragma once
// The macro tree's 16x16 pictures, drawn by the program.

#include <wx/imaglist.h>

// Images of the macro tree, in the order of the image list.
enum TreeImage {
    TREE_IMAGE_PROFILE = 0,    // a gear
    TREE_IMAGE_FOLDER = 1,     // a yellow folder
    TREE_IMAGE_MACRO = 2,      // a sheet with coloured lines of code
    TREE_IMAGE_REFERENCE = 3,  // a page with a green arrow
    TREE_IMAGE_MESSAGE = 4,    // two speech bubbles with ? and !; loaded, not used
    TREE_IMAGE_GROUP = 5,      // a stack of yellow cubes
};

// A new image list with the six images; black is transparent.
wxImageList* CreateTreeImages();
