DEFINE SCRIPT tagsets.scripted;
  IMPORT_FILENAME = "tests/data/script/scripted.lua";
END;
