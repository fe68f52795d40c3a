/* Two tree definitions, as qor compile reads them. */
DEFINE tree org_chart;
  PARENT = base.tree;
  LHS = 'left' CONNECTOR = '--';
  CONTENTS; CONTENTS = off;
  DYNAMIC depth = 3 'Depth';
  NOTES 'A tree of the organisation';
END;

define TREE Plain;
  just = right; vjust = top; repeat = 2;
end;
