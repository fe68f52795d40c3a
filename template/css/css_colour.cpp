// Colour values of a stylesheet: hexadecimal and functional notations,
// colour names, system colour names, the words the colour specification
// language knows, and the palette index under which the reader keeps a colour
// until the setter writes it as colour text.
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "common/colour.h"
#include "template/css/css_reader.h"

namespace qor::css {

// Turns colour text into red, green, blue and alpha components and these into the index that a
// stylesheet value carries. css_parse_colour tries "#" digits, functional notations, the name
// table here, the palette names, bare hex digits and at last the colour specification parser, and
// returns the start of the text when none fits. css_read_colour sets that result against the
// system colour names and "inherit", and fills the value or reports the word. css_palette_index
// gives a palette row's own index or, for a colour the palette lacks, one from 152 on, with the
// colour and its index kept in the reader context.
struct CssNamedColourRow {
  const char* name;
  int16_t red, green, blue;
};

// Searched in order, first match wins: purple, magenta and maroon have two
// rows each and the first one is found.
constexpr CssNamedColourRow CssNamedColourTable[] = {
    {"aqua", 0, 255, 255},
    {"black", 0, 0, 0},
    {"blue", 0, 0, 255},
    {"fuchsia", 255, 0, 255},
    {"gray", 128, 128, 128},
    {"lime", 0, 255, 0},
    {"green", 0, 128, 0},
    {"maroon", 128, 0, 0},
    {"navy", 0, 0, 128},
    {"olive", 128, 128, 0},
    {"purple", 128, 0, 128},
    {"red", 255, 0, 0},
    {"silver", 192, 192, 192},
    {"teal", 0, 128, 128},
    {"white", 255, 255, 255},
    {"yellow", 255, 255, 0},
    {"cyan", 0, 255, 255},
    {"magenta", 255, 0, 255},
    {"pink", 255, 192, 203},
    {"brown", 165, 42, 42},
    {"grey", 190, 190, 190},
    {"orange", 255, 165, 0},
    {"purple", 160, 32, 240},
    {"turquoise", 64, 224, 208},
    {"violet", 238, 130, 238},
    {"AliceBlue", 240, 248, 255},
    {"AntiqueWhite", 250, 235, 215},
    {"AntiqueWhite1", 255, 239, 219},
    {"AntiqueWhite2", 238, 223, 204},
    {"AntiqueWhite3", 205, 192, 176},
    {"AntiqueWhite4", 139, 131, 120},
    {"aquamarine", 127, 255, 212},
    {"aquamarine1", 127, 255, 212},
    {"aquamarine2", 118, 238, 198},
    {"aquamarine4", 69, 139, 116},
    {"azure", 240, 255, 255},
    {"azure1", 240, 255, 255},
    {"azure2", 224, 238, 238},
    {"azure3", 193, 205, 205},
    {"azure4", 131, 139, 139},
    {"beige", 245, 245, 220},
    {"bisque", 255, 228, 196},
    {"bisque1", 255, 228, 196},
    {"bisque2", 238, 213, 183},
    {"bisque3", 205, 183, 158},
    {"bisque4", 139, 125, 107},
    {"BlanchedAlmond", 255, 235, 205},
    {"blue1", 0, 0, 255},
    {"blue2", 0, 0, 238},
    {"blue4", 0, 0, 139},
    {"BlueViolet", 138, 43, 226},
    {"brown1", 255, 64, 64},
    {"brown2", 238, 59, 59},
    {"brown3", 205, 51, 51},
    {"brown4", 139, 35, 35},
    {"burlywood", 222, 184, 135},
    {"burlywood1", 255, 211, 155},
    {"burlywood2", 238, 197, 145},
    {"burlywood3", 205, 170, 125},
    {"burlywood4", 139, 115, 85},
    {"CadetBlue", 95, 158, 160},
    {"CadetBlue1", 152, 245, 255},
    {"CadetBlue2", 142, 229, 238},
    {"CadetBlue3", 122, 197, 205},
    {"CadetBlue4", 83, 134, 139},
    {"chartreuse", 127, 255, 0},
    {"chartreuse1", 127, 255, 0},
    {"chartreuse2", 118, 238, 0},
    {"chartreuse3", 102, 205, 0},
    {"chartreuse4", 69, 139, 0},
    {"chocolate", 210, 105, 30},
    {"chocolate1", 255, 127, 36},
    {"chocolate2", 238, 118, 33},
    {"chocolate3", 205, 102, 29},
    {"coral", 255, 127, 80},
    {"coral1", 255, 114, 86},
    {"coral2", 238, 106, 80},
    {"coral3", 205, 91, 69},
    {"coral4", 139, 62, 47},
    {"CornflowerBlue", 100, 149, 237},
    {"cornsilk", 255, 248, 220},
    {"cornsilk1", 255, 248, 220},
    {"cornsilk2", 238, 232, 205},
    {"cornsilk3", 205, 200, 177},
    {"cornsilk4", 139, 136, 120},
    {"Crimson", 220, 20, 60},
    {"cyan1", 0, 255, 255},
    {"cyan2", 0, 238, 238},
    {"cyan3", 0, 205, 205},
    {"cyan4", 0, 139, 139},
    {"DarkBlue", 0, 0, 139},
    {"DarkCyan", 0, 139, 139},
    {"DarkGoldenrod", 184, 134, 11},
    {"DarkGoldenrod1", 255, 185, 15},
    {"DarkGoldenrod2", 238, 173, 14},
    {"DarkGoldenrod3", 205, 149, 12},
    {"DarkGoldenrod4", 139, 101, 8},
    {"DarkGray", 169, 169, 169},
    {"DarkGreen", 0, 100, 0},
    {"DarkKhaki", 189, 183, 107},
    {"DarkMagenta", 139, 0, 139},
    {"DarkOliveGreen", 85, 107, 47},
    {"DarkOliveGreen1", 202, 255, 112},
    {"DarkOliveGreen2", 188, 238, 104},
    {"DarkOliveGreen3", 162, 205, 90},
    {"DarkOliveGreen4", 110, 139, 61},
    {"DarkOrange", 255, 140, 0},
    {"DarkOrange1", 255, 127, 0},
    {"DarkOrange2", 238, 118, 0},
    {"DarkOrange3", 205, 102, 0},
    {"DarkOrange4", 139, 69, 0},
    {"DarkOrchid", 153, 50, 204},
    {"DarkOrchid1", 191, 62, 255},
    {"DarkOrchid2", 178, 58, 238},
    {"DarkOrchid3", 154, 50, 205},
    {"DarkOrchid4", 104, 34, 139},
    {"DarkRed", 139, 0, 0},
    {"DarkSalmon", 233, 150, 122},
    {"DarkSeaGreen", 143, 188, 143},
    {"DarkSeaGreen1", 193, 255, 193},
    {"DarkSeaGreen2", 180, 238, 180},
    {"DarkSeaGreen3", 155, 205, 155},
    {"DarkSeaGreen4", 105, 139, 105},
    {"DarkSlateBlue", 72, 61, 139},
    {"DarkSlateGray", 47, 79, 79},
    {"DarkSlateGray1", 151, 255, 255},
    {"DarkSlateGray2", 141, 238, 238},
    {"DarkSlateGray3", 121, 205, 205},
    {"DarkSlateGray4", 82, 139, 139},
    {"DarkTurquoise", 0, 206, 209},
    {"DarkViolet", 148, 0, 211},
    {"DeepPink", 255, 20, 147},
    {"DeepPink1", 255, 20, 147},
    {"DeepPink2", 238, 18, 137},
    {"DeepPink3", 205, 16, 118},
    {"DeepPink4", 139, 10, 80},
    {"DeepSkyBlue", 0, 191, 255},
    {"DeepSkyBlue1", 0, 191, 255},
    {"DeepSkyBlue2", 0, 178, 238},
    {"DeepSkyBlue3", 0, 154, 205},
    {"DeepSkyBlue4", 0, 104, 139},
    {"DimGray", 105, 105, 105},
    {"DodgerBlue", 30, 144, 255},
    {"DodgerBlue1", 30, 144, 255},
    {"DodgerBlue2", 28, 134, 238},
    {"DodgerBlue3", 24, 116, 205},
    {"DodgerBlue4", 16, 78, 139},
    {"firebrick", 178, 34, 34},
    {"firebrick1", 255, 48, 48},
    {"firebrick2", 238, 44, 44},
    {"firebrick3", 205, 38, 38},
    {"firebrick4", 139, 26, 26},
    {"FloralWhite", 255, 250, 240},
    {"ForestGreen", 34, 139, 34},
    {"gainsboro", 220, 220, 220},
    {"GhostWhite", 248, 248, 255},
    {"Gold", 255, 215, 0},
    {"gold1", 255, 215, 0},
    {"gold2", 238, 201, 0},
    {"gold3", 205, 173, 0},
    {"gold4", 139, 117, 0},
    {"goldenrod", 218, 165, 32},
    {"goldenrod1", 255, 193, 37},
    {"goldenrod2", 238, 180, 34},
    {"goldenrod3", 205, 155, 29},
    {"goldenrod4", 139, 105, 20},
    {"gray1", 3, 3, 3},
    {"gray10", 26, 26, 26},
    {"gray11", 28, 28, 28},
    {"gray12", 31, 31, 31},
    {"gray13", 33, 33, 33},
    {"gray14", 36, 36, 36},
    {"gray15", 38, 38, 38},
    {"gray16", 41, 41, 41},
    {"gray17", 43, 43, 43},
    {"gray18", 46, 46, 46},
    {"gray19", 48, 48, 48},
    {"gray2", 5, 5, 5},
    {"gray20", 51, 51, 51},
    {"gray21", 54, 54, 54},
    {"gray22", 56, 56, 56},
    {"gray23", 59, 59, 59},
    {"gray24", 61, 61, 61},
    {"gray25", 64, 64, 64},
    {"gray26", 66, 66, 66},
    {"gray27", 69, 69, 69},
    {"gray28", 71, 71, 71},
    {"gray29", 74, 74, 74},
    {"gray3", 8, 8, 8},
    {"gray30", 77, 77, 77},
    {"gray31", 79, 79, 79},
    {"gray32", 82, 82, 82},
    {"gray33", 84, 84, 84},
    {"gray34", 87, 87, 87},
    {"gray35", 89, 89, 89},
    {"gray36", 92, 92, 92},
    {"gray37", 94, 94, 94},
    {"gray38", 97, 97, 97},
    {"gray39", 99, 99, 99},
    {"gray4", 10, 10, 10},
    {"gray40", 102, 102, 102},
    {"gray41", 105, 105, 105},
    {"gray42", 107, 107, 107},
    {"gray43", 110, 110, 110},
    {"gray44", 112, 112, 112},
    {"gray45", 115, 115, 115},
    {"gray46", 117, 117, 117},
    {"gray47", 120, 120, 120},
    {"gray48", 122, 122, 122},
    {"gray49", 125, 125, 125},
    {"gray5", 13, 13, 13},
    {"gray50", 127, 127, 127},
    {"gray51", 130, 130, 130},
    {"gray52", 133, 133, 133},
    {"gray53", 135, 135, 135},
    {"gray54", 138, 138, 138},
    {"gray55", 140, 140, 140},
    {"gray56", 143, 143, 143},
    {"gray57", 145, 145, 145},
    {"gray58", 148, 148, 148},
    {"gray59", 150, 150, 150},
    {"gray6", 15, 15, 15},
    {"gray60", 153, 153, 153},
    {"gray61", 156, 156, 156},
    {"gray62", 158, 158, 158},
    {"gray63", 161, 161, 161},
    {"gray64", 163, 163, 163},
    {"gray65", 166, 166, 166},
    {"gray66", 168, 168, 168},
    {"gray67", 171, 171, 171},
    {"gray68", 173, 173, 173},
    {"gray69", 176, 176, 176},
    {"gray7", 18, 18, 18},
    {"gray70", 179, 179, 179},
    {"gray71", 181, 181, 181},
    {"gray72", 184, 184, 184},
    {"gray73", 186, 186, 186},
    {"gray74", 189, 189, 189},
    {"gray75", 191, 191, 191},
    {"gray76", 194, 194, 194},
    {"gray77", 196, 196, 196},
    {"gray78", 199, 199, 199},
    {"gray79", 201, 201, 201},
    {"gray8", 20, 20, 20},
    {"gray80", 204, 204, 204},
    {"gray81", 207, 207, 207},
    {"gray82", 209, 209, 209},
    {"gray83", 212, 212, 212},
    {"gray84", 214, 214, 214},
    {"gray85", 217, 217, 217},
    {"gray86", 219, 219, 219},
    {"gray87", 222, 222, 222},
    {"gray88", 224, 224, 224},
    {"gray89", 227, 227, 227},
    {"gray9", 23, 23, 23},
    {"gray90", 229, 229, 229},
    {"gray91", 232, 232, 232},
    {"gray92", 235, 235, 235},
    {"gray93", 237, 237, 237},
    {"gray94", 240, 240, 240},
    {"gray95", 242, 242, 242},
    {"gray97", 247, 247, 247},
    {"gray98", 250, 250, 250},
    {"gray99", 252, 252, 252},
    {"green1", 0, 255, 0},
    {"green2", 0, 238, 0},
    {"green3", 0, 205, 0},
    {"green4", 0, 139, 0},
    {"GreenYellow", 173, 255, 47},
    {"honeydew", 240, 255, 240},
    {"honeydew1", 240, 255, 240},
    {"honeydew2", 224, 238, 224},
    {"honeydew3", 193, 205, 193},
    {"honeydew4", 131, 139, 131},
    {"HotPink", 255, 105, 180},
    {"HotPink1", 255, 110, 180},
    {"HotPink2", 238, 106, 167},
    {"HotPink3", 205, 96, 144},
    {"HotPink4", 139, 58, 98},
    {"IndianRed", 205, 92, 92},
    {"IndianRed1", 255, 106, 106},
    {"IndianRed2", 238, 99, 99},
    {"IndianRed3", 205, 85, 85},
    {"IndianRed4", 139, 58, 58},
    {"Indigo", 75, 0, 130},
    {"Ivory", 255, 255, 240},
    {"ivory1", 255, 255, 240},
    {"ivory2", 238, 238, 224},
    {"ivory3", 205, 205, 193},
    {"ivory4", 139, 139, 131},
    {"khaki", 240, 230, 140},
    {"khaki1", 255, 246, 143},
    {"khaki2", 238, 230, 133},
    {"khaki3", 205, 198, 115},
    {"khaki4", 139, 134, 78},
    {"lavender", 230, 230, 250},
    {"LavenderBlush", 255, 240, 245},
    {"LavenderBlush1", 255, 240, 245},
    {"LavenderBlush2", 238, 224, 229},
    {"LavenderBlush3", 205, 193, 197},
    {"LavenderBlush4", 139, 131, 134},
    {"LawnGreen", 124, 252, 0},
    {"LemonChiffon", 255, 250, 205},
    {"LemonChiffon1", 255, 250, 205},
    {"LemonChiffon2", 238, 233, 191},
    {"LemonChiffon3", 205, 201, 165},
    {"LemonChiffon4", 139, 137, 112},
    {"LightBlue", 173, 216, 230},
    {"LightBlue1", 191, 239, 255},
    {"LightBlue2", 178, 223, 238},
    {"LightBlue3", 154, 192, 205},
    {"LightBlue4", 104, 131, 139},
    {"LightCoral", 240, 128, 128},
    {"LightCyan", 224, 255, 255},
    {"LightCyan1", 224, 255, 255},
    {"LightCyan2", 209, 238, 238},
    {"LightCyan3", 180, 205, 205},
    {"LightCyan4", 122, 139, 139},
    {"LightGoldenrod1", 255, 236, 139},
    {"LightGoldenrod2", 238, 220, 130},
    {"LightGoldenrod3", 205, 190, 112},
    {"LightGoldenrod4", 139, 129, 76},
    {"LightGoldenrodYellow", 250, 250, 210},
    {"LightGray", 211, 211, 211},
    {"LightGreen", 144, 238, 144},
    {"LightGrey", 211, 211, 211},
    {"LightPink", 255, 182, 193},
    {"LightPink1", 255, 174, 185},
    {"LightPink2", 238, 162, 173},
    {"LightPink3", 205, 140, 149},
    {"LightPink4", 139, 95, 101},
    {"LightSalmon", 255, 160, 122},
    {"LightSalmon1", 255, 160, 122},
    {"LightSalmon2", 238, 149, 114},
    {"LightSalmon3", 205, 129, 98},
    {"LightSalmon4", 139, 87, 66},
    {"LightSeaGreen", 32, 178, 170},
    {"LightSkyBlue", 135, 206, 250},
    {"LightSkyBlue1", 176, 226, 255},
    {"LightSkyBlue2", 164, 211, 238},
    {"LightSkyBlue3", 141, 182, 205},
    {"LightSkyBlue4", 96, 123, 139},
    {"LightSlateBlue", 132, 112, 255},
    {"LightSlateGray", 119, 136, 153},
    {"LightSteelBlue", 176, 196, 222},
    {"LightSteelBlue1", 202, 225, 255},
    {"LightSteelBlue2", 188, 210, 238},
    {"LightSteelBlue3", 162, 181, 205},
    {"LightSteelBlue4", 110, 123, 139},
    {"LightYellow", 255, 255, 224},
    {"LightYellow1", 255, 255, 224},
    {"LightYellow2", 238, 238, 209},
    {"LightYellow3", 205, 205, 180},
    {"LightYellow4", 139, 139, 122},
    {"LimeGreen", 50, 205, 50},
    {"linen", 250, 240, 230},
    {"magenta", 255, 0, 255},
    {"magenta2", 238, 0, 238},
    {"magenta3", 205, 0, 205},
    {"magenta4", 139, 0, 139},
    {"maroon", 176, 48, 96},
    {"maroon1", 255, 52, 179},
    {"maroon2", 238, 48, 167},
    {"maroon3", 205, 41, 144},
    {"maroon4", 139, 28, 98},
    {"MediumAquamarine", 102, 205, 170},
    {"MediumBlue", 0, 0, 205},
    {"MediumOrchid", 186, 85, 211},
    {"MediumOrchid1", 224, 102, 255},
    {"MediumOrchid2", 209, 95, 238},
    {"MediumOrchid3", 180, 82, 205},
    {"MediumOrchid4", 122, 55, 139},
    {"MediumPurple", 147, 112, 219},
    {"MediumPurple1", 171, 130, 255},
    {"MediumPurple2", 159, 121, 238},
    {"MediumPurple3", 137, 104, 205},
    {"MediumPurple4", 93, 71, 139},
    {"MediumSeaGreen", 60, 179, 113},
    {"MediumSlateBlue", 123, 104, 238},
    {"MediumSpringGreen", 0, 250, 154},
    {"MediumTurquoise", 72, 209, 204},
    {"MediumVioletRed", 199, 21, 133},
    {"MidnightBlue", 25, 25, 112},
    {"MintCream", 245, 255, 250},
    {"MistyRose", 255, 228, 225},
    {"MistyRose1", 255, 228, 225},
    {"MistyRose2", 238, 213, 210},
    {"MistyRose3", 205, 183, 181},
    {"MistyRose4", 139, 125, 123},
    {"moccasin", 255, 228, 181},
    {"NavajoWhite", 255, 222, 173},
    {"NavajoWhite1", 255, 222, 173},
    {"NavajoWhite2", 238, 207, 161},
    {"NavajoWhite3", 205, 179, 139},
    {"NavajoWhite4", 139, 121, 94},
    {"NavyBlue", 0, 0, 128},
    {"OldLace", 253, 245, 230},
    {"OliveDrab", 107, 142, 35},
    {"OliveDrab1", 192, 255, 62},
    {"OliveDrab2", 179, 238, 58},
    {"OliveDrab4", 105, 139, 34},
    {"orange1", 255, 165, 0},
    {"orange2", 238, 154, 0},
    {"orange3", 205, 133, 0},
    {"orange4", 139, 90, 0},
    {"OrangeRed", 255, 69, 0},
    {"OrangeRed1", 255, 69, 0},
    {"OrangeRed2", 238, 64, 0},
    {"OrangeRed3", 205, 55, 0},
    {"OrangeRed4", 139, 37, 0},
    {"orchid", 218, 112, 214},
    {"orchid1", 255, 131, 250},
    {"orchid2", 238, 122, 233},
    {"orchid3", 205, 105, 201},
    {"orchid4", 139, 71, 137},
    {"PaleGoldenrod", 238, 232, 170},
    {"PaleGreen", 152, 251, 152},
    {"PaleGreen1", 154, 255, 154},
    {"PaleGreen2", 144, 238, 144},
    {"PaleGreen3", 124, 205, 124},
    {"PaleGreen4", 84, 139, 84},
    {"PaleTurquoise", 175, 238, 238},
    {"PaleTurquoise1", 187, 255, 255},
    {"PaleTurquoise2", 174, 238, 238},
    {"PaleTurquoise3", 150, 205, 205},
    {"PaleTurquoise4", 102, 139, 139},
    {"PaleVioletRed", 219, 112, 147},
    {"PaleVioletRed1", 255, 130, 171},
    {"PaleVioletRed2", 238, 121, 159},
    {"PaleVioletRed3", 205, 104, 137},
    {"PaleVioletRed4", 139, 71, 93},
    {"PapayaWhip", 255, 239, 213},
    {"PeachPuff", 255, 218, 185},
    {"PeachPuff1", 255, 218, 185},
    {"PeachPuff2", 238, 203, 173},
    {"PeachPuff3", 205, 175, 149},
    {"PeachPuff4", 139, 119, 101},
    {"Peru", 205, 133, 63},
    {"pink1", 255, 181, 197},
    {"pink2", 238, 169, 184},
    {"pink3", 205, 145, 158},
    {"pink4", 139, 99, 108},
    {"plum", 221, 160, 221},
    {"plum1", 255, 187, 255},
    {"plum2", 238, 174, 238},
    {"plum3", 205, 150, 205},
    {"plum4", 139, 102, 139},
    {"PowderBlue", 176, 224, 230},
    {"purple1", 155, 48, 255},
    {"purple2", 145, 44, 238},
    {"purple3", 125, 38, 205},
    {"purple4", 85, 26, 139},
    {"red1", 255, 0, 0},
    {"red2", 238, 0, 0},
    {"red3", 205, 0, 0},
    {"red4", 139, 0, 0},
    {"RosyBrown", 188, 143, 143},
    {"RosyBrown1", 255, 193, 193},
    {"RosyBrown2", 238, 180, 180},
    {"RosyBrown3", 205, 155, 155},
    {"RosyBrown4", 139, 105, 105},
    {"RoyalBlue", 65, 105, 225},
    {"RoyalBlue1", 72, 118, 255},
    {"RoyalBlue2", 67, 110, 238},
    {"RoyalBlue3", 58, 95, 205},
    {"RoyalBlue4", 39, 64, 139},
    {"SaddleBrown", 139, 69, 19},
    {"salmon", 250, 128, 114},
    {"salmon1", 255, 140, 105},
    {"salmon2", 238, 130, 98},
    {"salmon3", 205, 112, 84},
    {"salmon4", 139, 76, 57},
    {"SandyBrown", 244, 164, 96},
    {"SeaGreen", 46, 139, 87},
    {"SeaGreen1", 84, 255, 159},
    {"SeaGreen2", 78, 238, 148},
    {"SeaGreen3", 67, 205, 128},
    {"SeaGreen4", 46, 139, 87},
    {"Seashell", 255, 245, 238},
    {"seashell1", 255, 245, 238},
    {"seashell2", 238, 229, 222},
    {"seashell3", 205, 197, 191},
    {"seashell4", 139, 134, 130},
    {"sienna", 160, 82, 45},
    {"sienna1", 255, 130, 71},
    {"sienna2", 238, 121, 66},
    {"sienna3", 205, 104, 57},
    {"sienna4", 139, 71, 38},
    {"SkyBlue", 135, 206, 235},
    {"SkyBlue1", 135, 206, 255},
    {"SkyBlue2", 126, 192, 238},
    {"SkyBlue3", 108, 166, 205},
    {"SkyBlue4", 74, 112, 139},
    {"SlateBlue", 106, 90, 205},
    {"SlateBlue1", 131, 111, 255},
    {"SlateBlue2", 122, 103, 238},
    {"SlateBlue3", 105, 89, 205},
    {"SlateBlue4", 71, 60, 139},
    {"SlateGray", 112, 128, 144},
    {"SlateGray1", 198, 226, 255},
    {"SlateGray2", 185, 211, 238},
    {"SlateGray3", 159, 182, 205},
    {"SlateGray4", 108, 123, 139},
    {"Snow", 255, 250, 250},
    {"snow1", 255, 250, 250},
    {"snow2", 238, 233, 233},
    {"snow3", 205, 201, 201},
    {"snow4", 139, 137, 137},
    {"SpringGreen", 0, 255, 127},
    {"SpringGreen1", 0, 255, 127},
    {"SpringGreen2", 0, 238, 118},
    {"SpringGreen3", 0, 205, 102},
    {"SpringGreen4", 0, 139, 69},
    {"SteelBlue", 70, 130, 180},
    {"SteelBlue1", 99, 184, 255},
    {"SteelBlue2", 92, 172, 238},
    {"SteelBlue3", 79, 148, 205},
    {"SteelBlue4", 54, 100, 139},
    {"tan", 210, 180, 140},
    {"tan1", 255, 165, 79},
    {"tan2", 238, 154, 73},
    {"tan3", 205, 133, 63},
    {"tan4", 139, 90, 43},
    {"thistle", 216, 191, 216},
    {"thistle1", 255, 225, 255},
    {"thistle2", 238, 210, 238},
    {"thistle3", 205, 181, 205},
    {"thistle4", 139, 123, 139},
    {"Tomato", 255, 99, 71},
    {"tomato1", 255, 99, 71},
    {"tomato2", 238, 92, 66},
    {"tomato3", 205, 79, 57},
    {"tomato4", 139, 54, 38},
    {"turquoise1", 0, 245, 255},
    {"turquoise2", 0, 229, 238},
    {"turquoise3", 0, 197, 205},
    {"turquoise4", 0, 134, 139},
    {"VioletRed", 208, 32, 144},
    {"VioletRed1", 255, 62, 150},
    {"VioletRed2", 238, 58, 140},
    {"VioletRed3", 205, 50, 120},
    {"VioletRed4", 139, 34, 82},
    {"wheat", 245, 222, 179},
    {"wheat1", 255, 231, 186},
    {"wheat2", 238, 216, 174},
    {"wheat3", 205, 186, 150},
    {"wheat4", 139, 126, 102},
    {"WhiteSmoke", 245, 245, 245},
    {"yellow1", 255, 255, 0},
    {"yellow2", 238, 238, 0},
    {"yellow3", 205, 205, 0},
    {"yellow4", 139, 139, 0},
    {"YellowGreen", 154, 205, 50},
};
// Stops the build when a row is added or lost by accident; a deliberate change of the table has to
// change this number too. Row numbers are kept as int16_t in the name index, which bounds how far
// the table can grow.
static_assert(sizeof(CssNamedColourTable) / sizeof(CssNamedColourTable[0]) == 553);

namespace {

// Ordered from the longest name to the shortest, because css_read_colour takes the first entry
// that the text starts with. "WindowText" must come before "Window" and "InactiveCaptionText"
// before "InactiveCaption", or the shorter name would match and leave the rest of the word unread.
constexpr const char* kSystemColours[28] = {"InactiveCaptionText",
                                            "ThreeDLightShadow",
                                            "ThreeDDarkShadow",
                                            "ButtonHighlight",
                                            "InactiveCaption",
                                            "ThreeDHighlight",
                                            "InactiveBorder",
                                            "InfoBackground",
                                            "ActiveCaption",
                                            "HighlightText",
                                            "ActiveBorder",
                                            "AppWorkspace",
                                            "ButtonShadow",
                                            "ThreeDShadow",
                                            "CaptionText",
                                            "WindowFrame",
                                            "Background",
                                            "ButtonFace",
                                            "ButtonText",
                                            "ThreeDFace",
                                            "WindowText",
                                            "Highlight",
                                            "Scrollbar",
                                            "GrayText",
                                            "InfoText",
                                            "MenuText",
                                            "Window",
                                            "Menu"};

// Stands for "no alpha was written". It lies outside the 0 to 255 of a written alpha, so "#ff0000"
// and "#ff0000ff" remain different colours, with different keys and indexes.
constexpr uint16_t kNoAlpha = 32767;

// Gives -1 for a character that is no hex digit, the '\0' at the end of a text included. parse_hex
// relies on that to stop before it reads past the end.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
bool is_hex(char c) {
  return hex_value(c) >= 0;
}
// The end of the text is not a space, so loops that pass white space stop there without a test of
// their own.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
// css_is_blank takes a pointer and is given the address of a copy here, so it may look at this one
// character and no further. The loops that call this test for '\0' first.
bool is_css_blank(char c) {
  return css_is_blank(&c);
}

// An integer from at most `width` characters: an optional sign, then digits.
int32_t read_int(const char* p, int32_t width) {
  int32_t i = 0;
  bool negative = false;
  // The sign uses up one of the `width` characters: with a width of 3, "-50" gives -50 and "255"
  // gives 255. A text without digits gives 0, so a component that is missing reads as zero and is
  // no error.
  if (i < width && (p[i] == '-' || p[i] == '+')) negative = p[i++] == '-';
  int32_t n = 0;
  while (i < width && p[i] >= '0' && p[i] <= '9') n = n * 10 + (p[i++] - '0');
  return negative ? -n : n;
}

// Expects low <= high; both ends of the range are allowed results.
int32_t clamp(int32_t v, int32_t low, int32_t high) {
  return v < low ? low : v > high ? high : v;
}

// Scans from p to the first of the end characters, or to the end of the text.
const char* scan_to(const char* p, const char* ends) {
  // The result may be the '\0' at the end of the text, so a caller has to look at the character
  // found before it steps over it.
  while (*p != '\0') {
    for (const char* e = ends; *e != '\0'; ++e) {
      if (*p == *e) return p;
    }
    ++p;
  }
  return p;
}

// Passes commas, white space and (when asked) percent signs.
const char* pass_separators(const char* p, bool percent) {
  while (*p == ',' || is_space(*p) || (percent && *p == '%')) ++p;
  return p;
}

// A component with an optional percent scale: red, green or the blue of rgb.
// `ends` holds the value's own end character besides '%'; after a '%' the
// scan goes on to `after_percent`.
const char* read_component(const char* p, int32_t high, const char* ends, const char* after_percent,
                           int32_t* out) {
  // At most three characters are read, and the scan below passes whatever else belongs to the
  // component, such as a decimal part. With a `high` of 255, "300" becomes 255 and "-5" becomes 0.
  int32_t v = clamp(read_int(p, 3), 0, high);
  const char* q = scan_to(p, ends);
  if (*q == '%') {
    // The number is limited again, now to 100, and then scaled in whole numbers: "50%" gives 50 *
    // 255 / 100 = 127 and "200%" gives 255.
    v = clamp(v, 0, 100) * 255 / 100;
    // The '%' is not among these end characters, so the scan moves off it and on to the character
    // that closes the component.
    q = scan_to(q, after_percent);
  }
  *out = v;
  return q;
}

// The alpha of rgba and hsla: its text runs to the first ')'.
const char* read_alpha(const char* p, uint16_t* alpha) {
  // Cut out as a string of its own so that strtod and the test of the last character cannot run
  // beyond the parenthesis into the text that follows.
  const char* end = scan_to(p, ")");
  const std::string text(p, static_cast<size_t>(end - p));
  // The form of the text selects the scale. With a point it is a fraction of 1, so "0.5" gives
  // trunc(127.5) = 127; with a closing '%' it is a percentage, so "50%" gives 127 as well;
  // otherwise it is a number from 0 to 255, so "128" stays 128.
  if (text.find('.') != std::string::npos) {
    char* stop = nullptr;
    const double d = std::strtod(text.c_str(), &stop);
    // When strtod finds no number, the alpha keeps the value that the caller put there, which is
    // kNoAlpha on the way from css_parse_colour.
    if (stop != text.c_str()) {
      const double c = d < 0 ? 0 : d > 1 ? 1 : d;
      *alpha = static_cast<uint16_t>(std::trunc(c * 255));
    }
  } else if (text.size() >= 2 && text.back() == '%') {
    // The width leaves out the '%' at the end.
    const int32_t v = clamp(read_int(text.c_str(), static_cast<int32_t>(text.size()) - 1), 0, 100);
    *alpha = static_cast<uint16_t>(std::trunc(v * 255.0 / 100.0));
  } else {
    *alpha = static_cast<uint16_t>(
        clamp(read_int(text.c_str(), static_cast<int32_t>(text.size())), 0, 255));
  }
  // Steps over the parenthesis, but never over the end of an unclosed text.
  return *end == ')' ? end + 1 : end;
}

// White space and (when asked) '%' or digits up to a ')': the colour ends just
// after it; at any other character it ends there.
const char* close_paren(const char* p, bool percent, bool digits) {
  // The digit option serves alpha fractions, whose further digits are passed here after the first
  // ones have been used.
  const char* q = p;
  while (is_space(*q) || (percent && *q == '%') || (digits && *q >= '0' && *q <= '9')) ++q;
  return *q == ')' ? q + 1 : q;
}

// One channel of the usual HSL conversion, where p is the lowest and q the highest level and t the
// position on the colour circle. The level climbs from p to q over the first sixth, stays at q up
// to one half, falls back to p by two thirds and stays there.
double hue_channel(double p, double q, double t) {
  // One turn is enough to bring t into 0 to 1: the hue is between 0 and 1, and the caller shifts
  // it by a third at most.
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (6 * t < 1) return p + (q - p) * 6 * t;
  if (2 * t < 1) return q;
  if (3 * t < 2) return p + (q - p) * (2.0 / 3.0 - t) * 6;
  return p;
}

// Takes the hue in degrees from 0 to 360 and the other two as percentages from 0 to 100, already
// limited by the caller. For 120, 100, 50 the levels are q = 0.5 + 1 - 0.5 = 1 and p = 0, and the
// channels come out as 0, 255, 0.
void hsl_to_rgb(int32_t hue, int32_t saturation, int32_t lightness, uint16_t* r, uint16_t* g,
                uint16_t* b) {
  const double h = hue / 360.0;
  const double s = saturation / 100.0;
  const double l = lightness / 100.0;
  // Without saturation the hue has no effect and all three channels equal the lightness; a
  // lightness of 50 gives trunc(127.5) = 127.
  if (s == 0) {
    *r = *g = *b = static_cast<uint16_t>(std::trunc(l * 255));
    return;
  }
  // q is the upper level and p its mirror image on the other side of the lightness, so their mean
  // is always l.
  const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  const double p = 2 * l - q;
  *r = static_cast<uint16_t>(std::trunc(hue_channel(p, q, h + 1.0 / 3.0) * 255));
  *g = static_cast<uint16_t>(std::trunc(hue_channel(p, q, h) * 255));
  *b = static_cast<uint16_t>(std::trunc(hue_channel(p, q, h - 1.0 / 3.0) * 255));
}

// Takes four percentages from 0 to 100, works in 16 bits and keeps the high byte. With k = 20 the
// black part is 51 * 257 = 13107; c = 0 then gives (65535 - 13107) >> 8 = 204, and c = 40 adds
// 26214 and gives 26214 >> 8 = 102.
void cmyk_to_rgb(int32_t c, int32_t m, int32_t y, int32_t k, uint16_t* r, uint16_t* g,
                 uint16_t* b) {
  const auto part = [](int32_t v) { return static_cast<uint16_t>(std::floor(v * 655.35 + 0.5)); };
  // Black is first rounded to 8 bits and then spread to 16 by 257, since 255 * 257 = 65535; the
  // other three parts are scaled to 16 bits in one step. The results can therefore differ slightly
  // from those of one common scaling.
  const int32_t k16 = static_cast<int32_t>(std::floor(k * 2.55 + 0.5)) * 257;
  const auto channel = [k16](uint16_t v) {
    // Ink and black together can exceed the full 65535. Without the limit the difference would
    // turn negative, and the cast would make some unrelated level of it.
    const int32_t sum = v + k16;
    return static_cast<uint16_t>((65535 - (sum > 65535 ? 65535 : sum)) >> 8);
  };
  *r = channel(part(c));
  *g = channel(part(m));
  *b = channel(part(y));
}

// The "#" rules from p: three digits and no fourth gives the short form;
// six digits the long form, eight with an alpha. `allow_short_only` is false
// for bare words, where four or five digits are no colour.
const char* parse_hex(const char* p, uint16_t* r, uint16_t* g, uint16_t* b, uint16_t* a) {
  // The tests run from left to right and stop at the first failure, so a text shorter than three
  // characters is not read past its '\0'. Nothing is written to the outputs when the result is
  // null.
  if (!is_hex(p[0]) || !is_hex(p[1]) || !is_hex(p[2])) return nullptr;
  // Multiplying by 17 doubles a digit: 'a' is 10 and gives 170, the same as "aa". The alpha is
  // left alone, so the caller has to set it beforehand.
  if (!is_hex(p[3])) {
    *r = static_cast<uint16_t>(hex_value(p[0]) * 17);
    *g = static_cast<uint16_t>(hex_value(p[1]) * 17);
    *b = static_cast<uint16_t>(hex_value(p[2]) * 17);
    return p + 3;
  }
  // Reached with at least four digits, so a count of four or five fails here.
  if (!is_hex(p[4]) || !is_hex(p[5])) return nullptr;
  *r = static_cast<uint16_t>(hex_value(p[0]) * 16 + hex_value(p[1]));
  *g = static_cast<uint16_t>(hex_value(p[2]) * 16 + hex_value(p[3]));
  *b = static_cast<uint16_t>(hex_value(p[4]) * 16 + hex_value(p[5]));
  // Both digits are needed for an alpha. With seven digits the colour ends after the sixth, and
  // the seventh is left for the caller as text that follows.
  if (is_hex(p[6]) && is_hex(p[7])) {
    *a = static_cast<uint16_t>(hex_value(p[6]) * 16 + hex_value(p[7]));
    return p + 8;
  }
  return p + 6;
}

// The rows of a name table by the lower-case first letter of their names
// and in table order, with their lengths, so that a name is compared with
// the rows of its letter and length only.
template <typename Row, size_t N, size_t Width>
struct NameIndex {
  // Row numbers for each letter, of which the first counts[letter] are filled. The slots behind
  // them hold 0, which is also a real row number, so they must not be read. Width has to cover the
  // letter with the most rows.
  std::array<std::array<int16_t, Width>, 26> rows{};
  std::array<int16_t, 26> counts{};
  // Lengths by row number of the table, not by position within a letter.
  std::array<int16_t, N> lengths{};
};

// Usable at compile time and at run time. Every name has to begin with an ASCII letter, because
// that letter selects the list without a range check.
template <size_t Width, typename Row, size_t N>
constexpr NameIndex<Row, N, Width> name_index(const Row (&table)[N]) {
  NameIndex<Row, N, Width> x;
  for (size_t i = 0; i < N; ++i) {
    const char* name = table[i].name;
    // Setting bit 0x20 turns an upper-case ASCII letter into its lower-case form and leaves a
    // lower-case one as it is, so "AliceBlue" and "aqua" share a list.
    const int letter = (name[0] | 0x20) - 'a';
    // Rows are appended in table order, and this is what lets find_name return the first of two
    // rows with the same name.
    x.rows[static_cast<size_t>(letter)][static_cast<size_t>(x.counts[letter]++)] =
        static_cast<int16_t>(i);
    int16_t n = 0;
    while (name[n] != '\0') ++n;
    x.lengths[i] = n;
  }
  return x;
}

// The first row of the table whose name equals the text over `length`
// characters without regard to case, or -1.
template <typename Row, size_t N, size_t Width>
int32_t find_name(const Row (&table)[N], const NameIndex<Row, N, Width>& index, const char* text,
                  int32_t length) {
  // A digit or a sign falls outside 0 to 25 and is refused before it can be used as an index; '1'
  // for example gives a negative number.
  const int letter = (text[0] | 0x20) - 'a';
  if (letter < 0 || letter >= 26) return -1;
  for (int16_t k = 0; k < index.counts[static_cast<size_t>(letter)]; ++k) {
    const int16_t i = index.rows[static_cast<size_t>(letter)][static_cast<size_t>(k)];
    // The lengths must agree first. css_starts_with compares `length` characters only, so without
    // this test "blue" would also match the row "blue1".
    if (index.lengths[static_cast<size_t>(i)] == length &&
        css_starts_with(text, table[i].name, length)) {
      return i;
    }
  }
  return -1;
}

// Reads the notation that `which` selects and returns the position after it, or `text` itself when
// no '(' follows the keyword. From the parenthesis on the reading is lenient: numbers are limited
// to their ranges, a missing one counts as 0, and an absent ')' ends the colour at the end of the
// text.
const char* parse_functional(const char* text, int32_t which, uint16_t* r, uint16_t* g, uint16_t* b,
                             uint16_t* a) {
  // The order has to equal that of kFunctional in css_parse_colour, which passes its own row
  // number as `which`; the cases below depend on it too.
  static constexpr const char* kKeywords[6] = {"rgba", "rgb", "hsla", "hsl", "cmyka", "cmyk"};
  const int32_t length = static_cast<int32_t>(std::char_traits<char>::length(kKeywords[which]));
  const char* p = text + length;
  while (*p != '\0' && is_css_blank(*p)) ++p;
  // Returning the start is the sign for "no colour", and css_parse_colour then gives up without
  // trying the word as a name.
  if (*p != '(') return text;
  ++p;
  while (*p != '\0' && is_css_blank(*p)) ++p;
  int32_t v[4] = {};
  switch (which) {
    case 0:    // rgba
    case 1: {  // rgb
      // read_component stops at the comma and pass_separators moves over it and the white space,
      // so that p is on the next number. That matters because read_int does not skip blanks: a
      // number preceded by one would read as 0.
      p = pass_separators(read_component(p, 255, ",%", ",", &v[0]), false);
      p = pass_separators(read_component(p, 255, ",%", ",", &v[1]), false);
      if (which == 1) {
        // The last component of rgb is closed by ')' and not by a comma. In "rgb(10%, 20%, 30%)"
        // the three results are 25, 51 and 76.
        const char* q = read_component(p, 255, ")%", ")", &v[2]);
        q = scan_to(q, ")");
        *r = static_cast<uint16_t>(v[0]);
        *g = static_cast<uint16_t>(v[1]);
        *b = static_cast<uint16_t>(v[2]);
        return *q == ')' ? q + 1 : q;
      }
      p = pass_separators(read_component(p, 255, ",%", ",)", &v[2]), true);
      *r = static_cast<uint16_t>(v[0]);
      *g = static_cast<uint16_t>(v[1]);
      *b = static_cast<uint16_t>(v[2]);
      return read_alpha(p, a);
    }
    case 2:    // hsla
    case 3: {  // hsl
      // The hue is a plain number of degrees; 400 is limited to 360 and not turned round to 40.
      v[0] = clamp(read_int(p, 3), 0, 360);
      p = pass_separators(scan_to(p, ","), false);
      v[1] = clamp(read_int(p, 3), 0, 100);
      // Whether or not a '%' is written makes no difference: the scan stops at it or at the comma,
      // and the separators after it are passed together. Both "100%, 50%" and "100, 50" leave p on
      // the 50.
      p = pass_separators(scan_to(p, ",%"), true);
      v[2] = clamp(read_int(p, 3), 0, 100);
      hsl_to_rgb(v[0], v[1], v[2], r, g, b);
      // hsl ends after the lightness, with an optional '%' before the parenthesis; hsla goes on to
      // its alpha.
      if (which == 3) return close_paren(scan_to(p, ")%"), true, false);
      p = pass_separators(scan_to(p, ",%"), true);
      return read_alpha(p, a);
    }
    default: {  // cmyka, cmyk
      v[0] = clamp(read_int(p, 3), 0, 100);
      // The scan goes straight to the comma and so passes a '%' after the first part without
      // looking at it.
      p = pass_separators(scan_to(p, ","), false);
      // The second and third parts; the fourth is read apart because it may be followed by ')'
      // instead of a comma.
      for (int i = 1; i < 3; ++i) {
        v[i] = clamp(read_int(p, 3), 0, 100);
        p = pass_separators(scan_to(p, ",%"), true);
      }
      v[3] = clamp(read_int(p, 3), 0, 100);
      cmyk_to_rgb(v[0], v[1], v[2], v[3], r, g, b);
      // Only cmyk ends here; cmyka has a fifth part, whose forms are read below and not by
      // read_alpha.
      if (which == 5) return close_paren(scan_to(p, ")%"), true, false);
      p = pass_separators(scan_to(p, ",%"), true);
      const int32_t value = clamp(read_int(p, 2), 0, 100);
      // The character that stops the scan tells the form of the alpha: '%' a percentage, '.' a
      // fraction, and anything else a whole number, where 0 gives 0 and 1 or more gives 255. "50%"
      // becomes 50 * 255 / 100 = 127.
      const char* q = scan_to(p, ")%.");
      if (*q == '%') {
        *a = static_cast<uint16_t>(value * 255 / 100);
        q = scan_to(q, ")");
        return *q == ')' ? q + 1 : q;
      }
      if (*q == '.') {
        int32_t percent = 0;
        // A whole part of 1 or more means full alpha, whatever digits follow the point.
        if (value >= 1) {
          percent = 100;
        } else if (q[1] == '0') {
          percent = read_int(q + 1, 1);
        } else {
          // Two digits after the point are read as a percentage, so "0.25" gives 25 and an alpha
          // of 63.
          percent = read_int(q + 1, 2);
          // A single digit stands for tenths: "0.5" reads as 5, becomes 50 and gives an alpha of
          // 127.
          if (percent < 10) percent *= 10;
        }
        *a = static_cast<uint16_t>(percent * 255 / 100);
        // Passes the fraction's digits, used or not, so that the colour ends after the
        // parenthesis.
        return close_paren(q + 1, false, true);
      }
      *a = static_cast<uint16_t>((value < 1 ? value : 1) * 255);
      return close_paren(q, false, true);
    }
  }
}

// Decides where a colour word ends: a blank, a '-' or punctuation closes it.
bool is_name_char(char c) {
  return css_is_alnum(c) || c == '_';
}

}  // namespace

// Gives a colour specification to the general colour parser and brings its result to four bytes.
// The parser's kind is returned; 0 and -1 mean failure and leave rgba untouched.
int32_t css_colour_spec_to_rgba(const char* name, int32_t length, uint8_t rgba[4]) {
  // The trimmed length serves only the choice of the model below; the parser is given the full
  // length.
  int32_t trimmed = length;
  while (trimmed > 0 && name[trimmed - 1] == ' ') --trimmed;
  bool with_alpha = false;
  // More than eight characters are needed for an 'a' followed by eight hex digits, so name[1] to
  // name[8] are inside the word when they are tested.
  if (trimmed > 8) {
    if (css_starts_with(name, "RGBA", 4)) {
      with_alpha = true;
    } else if ((name[0] | 0x20) == 'a') {
      with_alpha = true;
      // One character that is no hex digit is enough to drop the alpha model again: "aFF00FF80"
      // keeps it, "aquamarine9" does not.
      for (int i = 1; i <= 8; ++i) with_alpha = with_alpha && is_hex(name[i]);
    }
  }
  ColourValue value{};
  // The model has to be set before the call, since the parser receives it in the same structure
  // that it fills.
  value.model = with_alpha ? CM_RGBA : CM_BYTES;
  const int32_t kind = colour_spec_parse(name, length, &value, 1);
  if (kind == 0 || kind == -1) return kind;
  if (kind == CK_RGBA) {
    // The components arrive as fractions of 1 and are rounded to the nearest byte: 0.5 gives
    // trunc(128.0) = 128. This differs from read_alpha, which cuts off and gives 127.
    for (int i = 0; i < 3; ++i) rgba[i] = static_cast<uint8_t>(std::trunc(value.c[i] * 255 + 0.5));
    rgba[3] = static_cast<uint8_t>(std::trunc(value.fourth * 255 + 0.5));
  } else {
    // In this form the three colour bytes lie in the storage of c[0], not in its value as a
    // double. Copying them with memcpy reads that storage without a pointer of another type.
    uint8_t bytes[sizeof(double)];
    std::memcpy(bytes, &value.c[0], sizeof bytes);
    rgba[0] = bytes[0];
    rgba[1] = bytes[1];
    rgba[2] = bytes[2];
    // These kinds bring no alpha along, so the colour counts as opaque.
    rgba[3] = 255;
  }
  return kind;
}

// Returns the position after the colour, or `text` itself when there is none; a null or empty text
// comes back unchanged. The outputs are preset to 32767, 0, 0 and kNoAlpha and replaced only on
// success, so after a failure they hold these values and no half-read colour.
const char* css_parse_colour(const char* text, uint16_t* red, uint16_t* green, uint16_t* blue,
                             uint16_t* alpha) {
  *red = 32767;
  *green = 0;
  *blue = 0;
  *alpha = kNoAlpha;
  if (text == nullptr || *text == '\0') return text;
  if (*text == '#') {
    // Read into locals so that a failure leaves the preset outputs alone. The alpha starts as
    // kNoAlpha because parse_hex writes it only when there are eight digits.
    uint16_t r = 0, g = 0, b = 0, a = kNoAlpha;
    const char* end = parse_hex(text + 1, &r, &g, &b, &a);
    // A '#' commits the text to this form; no name or other notation is tried after it.
    if (end == nullptr) return text;
    *red = r, *green = g, *blue = b, *alpha = a;
    return end;
  }
  // The longer word has to stand before the one it starts with: "rgb" placed first would also
  // match "rgba", and the call would then fail at the 'a' where a '(' is expected.
  static constexpr struct {
    const char* word;
    int32_t length;
  } kFunctional[6] = {{"rgba", 4}, {"rgb", 3}, {"hsla", 4}, {"hsl", 3}, {"cmyka", 5}, {"cmyk", 4}};
  for (int32_t i = 0; i < 6; ++i) {
    if (css_starts_with(text, kFunctional[i].word, kFunctional[i].length)) {
      uint16_t r = 0, g = 0, b = 0, a = kNoAlpha;
      const char* end = parse_functional(text, i, &r, &g, &b, &a);
      // An unchanged position means that no parenthesis followed, and the word is not looked up as
      // a name.
      if (end == text) return text;
      *red = r, *green = g, *blue = b, *alpha = a;
      return end;
    }
  }
  // Hex digits are let through besides letters because a colour may be written without the '#', as
  // in "00ff00".
  if (!css_is_letter(*text) && !is_hex(*text)) return text;
  // The word is cut at 99 characters, which bounds both the name search and what the specification
  // parser is given.
  int32_t length = 0;
  while (length < 99 && is_name_char(text[length])) ++length;
  // Built at compile time. A letter with more than 160 rows would write past its list and so fail
  // to compile.
  static constexpr auto kNamedIndex = name_index<160>(CssNamedColourTable);
  const int32_t named = find_name(CssNamedColourTable, kNamedIndex, text, length);
  // A named colour gets an alpha of 255 where hex digits without alpha give kNoAlpha, so "red" and
  // "#ff0000" have equal components but different palette keys.
  if (named >= 0) {
    const CssNamedColourRow& row = CssNamedColourTable[named];
    *red = static_cast<uint16_t>(row.red);
    *green = static_cast<uint16_t>(row.green);
    *blue = static_cast<uint16_t>(row.blue);
    *alpha = 255;
    return text + length;
  }
  // Built once, on the first call that gets this far. Here 80 has to be at least the number of
  // palette rows that share a first letter, so check it when rows are added to the palette.
  static const auto kPaletteIndex = name_index<80>(CssPalette);
  const int32_t palette = find_name(CssPalette, kPaletteIndex, text, length);
  // The palette row supplies its own fourth component, which is taken over as it stands.
  if (palette >= 0) {
    const CssPaletteRow& row = CssPalette[palette];
    *red = row.red, *green = row.green, *blue = row.blue, *alpha = row.fourth;
    return text + length;
  }
  {
    // Names come first, so a word in one of the tables wins over its reading as digits. A word in
    // neither table such as "facade" becomes 250, 202, 222 without an alpha.
    uint16_t r = 0, g = 0, b = 0, a = kNoAlpha;
    const char* end = parse_hex(text, &r, &g, &b, &a);
    if (end != nullptr) {
      *red = r, *green = g, *blue = b, *alpha = a;
      return end;
    }
  }
  // The last attempt. On success the whole word is consumed, since the parser reports a kind and
  // no end position.
  uint8_t rgba[4] = {};
  const int32_t kind = css_colour_spec_to_rgba(text, length, rgba);
  if (kind == 0 || kind == -1) return text;
  *red = rgba[0], *green = rgba[1], *blue = rgba[2], *alpha = rgba[3];
  return text + length;
}

namespace {

// Packs the four components into separate groups of 16 bits, so two different colours cannot share
// a key. 255, 0, 0 with kNoAlpha gives 0x00FF000000007FFF.
uint64_t colour_key(uint16_t red, uint16_t green, uint16_t blue, uint16_t alpha) {
  return static_cast<uint64_t>(red) << 48 | static_cast<uint64_t>(green) << 32 |
         static_cast<uint64_t>(blue) << 16 | alpha;
}

}  // namespace

// Gives a colour the same index each time it occurs in one reader context. The order of the search
// matters: the known colours first, then the palette, and a new entry only when both fail.
int32_t css_palette_index(CssReaderContext* context, uint16_t red, uint16_t green, uint16_t blue,
                          uint16_t alpha) {
  // A colour the sheet used before has its index already.
  const uint64_t key = colour_key(red, green, blue, alpha);
  // Looked up before the palette, so the walk over its 152 rows happens once per distinct colour.
  if (const auto known = context->colour_indexes.find(key);
      known != context->colour_indexes.end()) {
    return known->second;
  }
  int32_t index = -1;
  // The condition on index ends the loop at the first equal row, so of two equal rows the earlier
  // one counts.
  for (int32_t i = 0; i < 152 && index < 0; ++i) {
    const CssPaletteRow& row = CssPalette[i];
    if (row.red == red && row.green == green && row.blue == blue && row.fourth == alpha) index = i;
  }
  // Every new colour takes an entry: a sheet may use as many as it likes.
  if (index < 0) {
    // The size is taken before the entry is added, so the first extra colour gets 152 and the
    // second 153. An index minus 152 is the entry's position; removing or reordering entries would
    // make indexes already given out point to other colours.
    index = 152 + static_cast<int32_t>(context->extra_colours.size());
    context->extra_colours.push_back(CssExtraColour{red, green, blue, alpha});
  }
  // Palette hits are remembered here as well as extra colours.
  context->colour_indexes.emplace(key, index);
  return index;
}

// Fills the value with a palette index, a system colour name or "inherit" and returns the position
// after the word and its blanks. On failure the kind is VK_NONE, the word has been reported and
// passed, and callers use the kind to decide whether to set anything.
char* css_read_colour(CssReaderContext* context, char* position, CssValue* value) {
  CssReaderContext* c = context;
  char* p = css_skip_blanks(c, position);
  // The text field is not reset with these three, so a caller should pass a fresh value;
  // css_border_colour_side, for one, starts from CssValue v{}.
  value->kind = VK_NONE;
  value->is_decimal = 0;
  value->number = 0;
  uint16_t r = 0, g = 0, b = 0, a = 0;
  // The cast is sound because the result points into the same writable buffer as p;
  // css_parse_colour only reads it.
  char* colour_end = const_cast<char*>(css_parse_colour(p, &r, &g, &b, &a));
  // Both ends begin at p when nothing matches; the comparison further down uses this to recognise
  // a failure.
  char* name_end = p;
  bool system = false;
  bool inherit = false;
  // The upper-case first letters of the system colour names: a text that
  // begins with none of them is no system colour.
  static constexpr auto kSystemFirst = [] {
    std::array<bool, 256> t{};
    for (const char* name : kSystemColours) {
      const char c = name[0];
      // Folds the letter to upper case, because the test below looks it up through the host's
      // upper-case table.
      t[static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c)] = true;
    }
    return t;
  }();
  const bool may_be_system = kSystemFirst[g_host->upper_table[static_cast<uint8_t>(*p)]];
  for (const char* name : kSystemColours) {
    if (!may_be_system) break;
    if (css_starts_with(p, name)) {
      // Points at the constant in kSystemColours and not into the stylesheet, so it has the
      // spelling of the list and outlives the text being read.
      value->text = name;
      name_end = p + std::char_traits<char>::length(name);
      system = true;
      break;
    }
  }
  // Tried only when no system name was found, so that the two results exclude each other.
  if (!system && css_starts_with(p, "inherit", 7)) {
    value->kind = VK_INHERIT;
    name_end = p + 7;
    inherit = true;
  }
  // Neither reading moved when both ends are still at p. The message then covers the run of
  // letters, digits, '#', '%' and '-', and reading goes on after it.
  if (colour_end == name_end) {
    char* q = p;
    while (css_is_alnum(*q) || *q == '#' || *q == '%' || *q == '-') ++q;
    css_report_span(c, "Invalid color value", p, q);
    value->kind = VK_NONE;
    value->number = 0;
    p = q;
  } else if (system) {
    value->kind = VK_INTEGER;
    p = name_end;
  } else if (inherit) {
    p = name_end;
  } else {
    // The index is asked for only once the colour is chosen, so rejected words and system names
    // add no extra colour to the context.
    value->number = css_palette_index(c, r, g, b, a);
    value->kind = VK_INTEGER;
    p = colour_end;
  }
  value->is_decimal = 0;
  return css_skip_blanks(c, p);
}

// Adds the word "transparent" to what css_read_colour accepts. It has to be tested first, because
// css_read_colour reports a word it does not know.
char* css_read_colour_or_transparent(CssReaderContext* context, char* position, CssValue* value) {
  char* p = css_skip_blanks(context, position);
  if (!css_starts_with(p, "transparent", 11)) return css_read_colour(context, p, value);
  value->kind = VK_INTEGER;
  // A reserved index in place of one from css_palette_index, so nothing is added to the context's
  // colours.
  value->number = COLOUR_INDEX_TRANSPARENT;
  return css_skip_blanks(context, css_skip_word(p));
}

}  // namespace qor::css
