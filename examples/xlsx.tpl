/* The spreadsheet destination's Lua tagset, stored as tagsets.xlsx (paths
   are read from the project root). */
DEFINE SCRIPT tagsets.xlsx;
  IMPORT_FILENAME = "examples/xlsx.lua";
END;
