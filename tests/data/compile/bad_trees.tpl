DEFINE tree broken;
  LHS = ;
  CONNECTOR = 'ok';
  'stray';
END;
DEFINE tree unended;
  LHS = 'x';
