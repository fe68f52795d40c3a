/* A graph description as XML. Every element of the description is an event
   of the same name: its start writes the start tag with the attributes the
   event carries (id, name, label, kind, value and missing from the event's
   records, then each pair of the writer's attribute list by name), its
   finish the end tag. A graph written to a file of its own begins with the
   XML declaration; as a destination's tagset the document has a root
   element "graphs" around its titles, tables and graphs. docs/graphdesc.md
   describes the form. */
DEFINE TAGSET tagsets.graph_xml;
  NOTES 'Graph descriptions as XML.';
  MAP = '<>&"';
  MAPSUB = '/&lt;/&gt;/&amp;/&quot;/';
  INDENT = 0;
  OUTPUT_TYPE = 'xml';
  BODY_MIMETYPE = 'text/xml';

  DEFINE EVENT doc;
    start:
      put '<?xml version="1.0" encoding="UTF-8"?>' NL;
      put '<graphs>' NL;
      set $in_document 'yes';
    finish:
      put '</graphs>' NL;
  END;

  DEFINE EVENT system_title;
    put '<title>' VALUE '</title>' NL;
  END;

  DEFINE EVENT system_footer;
    put '<footnote>' VALUE '</footnote>' NL;
  END;

  DEFINE EVENT table;
    start:
      put '<table>' NL;
    finish:
      put '</table>' NL;
  END;

  DEFINE EVENT row;
    start:
      put '<row>' NL;
    finish:
      put '</row>' NL;
  END;

  DEFINE EVENT data;
    put '<cell>' VALUE '</cell>' NL;
  END;

  DEFINE EVENT header;
    put '<heading>' VALUE '</heading>' NL;
  END;


  /* The attributes of the element being written, each written as it came:
     the view has already converted its texts through the character map
     (method 915), so they go out through a memory stream, unmapped. */
  DEFINE EVENT attributes;
    do /if exists(REF_ID);
      set $$attribute trim(REF_ID);
      put ' id="';
      putstream attribute;
      put '"';
    done;
    do /if exists(NAME);
      set $$attribute trim(NAME);
      put ' name="';
      putstream attribute;
      put '"';
    done;
    do /if exists(LABEL);
      set $$attribute trim(LABEL);
      put ' label="';
      putstream attribute;
      put '"';
    done;
    do /if exists(TYPE);
      set $$attribute trim(TYPE);
      put ' kind="';
      putstream attribute;
      put '"';
    done;
    do /if exists(VALUE);
      set $$attribute trim(VALUE);
      put ' value="';
      putstream attribute;
      put '"';
    done;
    do /if exists(MISSING);
      set $$attribute trim(MISSING);
      put ' missing="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@graphid);
      set $$attribute trim(@graphid);
      put ' graphid="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Width);
      set $$attribute trim(@Width);
      put ' Width="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Height);
      set $$attribute trim(@Height);
      put ' Height="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@RotateX);
      set $$attribute trim(@RotateX);
      put ' RotateX="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@RotateY);
      set $$attribute trim(@RotateY);
      put ' RotateY="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@RotateZ);
      set $$attribute trim(@RotateZ);
      put ' RotateZ="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@View2D);
      set $$attribute trim(@View2D);
      put ' View2D="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@V3UTilt);
      set $$attribute trim(@V3UTilt);
      put ' V3UTilt="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@V3URotate);
      set $$attribute trim(@V3URotate);
      put ' V3URotate="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@DrillDownEnabled);
      set $$attribute trim(@DrillDownEnabled);
      put ' DrillDownEnabled="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@DrillDownMode);
      set $$attribute trim(@DrillDownMode);
      put ' DrillDownMode="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@StyleSchemeID);
      set $$attribute trim(@StyleSchemeID);
      put ' StyleSchemeID="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@textvalue);
      set $$attribute trim(@textvalue);
      put ' textvalue="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Orientation);
      set $$attribute trim(@Orientation);
      put ' Orientation="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Format);
      set $$attribute trim(@Format);
      put ' Format="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Encoding);
      set $$attribute trim(@Encoding);
      put ' Encoding="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@DataID);
      set $$attribute trim(@DataID);
      put ' DataID="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@VariableID);
      set $$attribute trim(@VariableID);
      put ' VariableID="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Statistic);
      set $$attribute trim(@Statistic);
      put ' Statistic="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@SortOrder);
      set $$attribute trim(@SortOrder);
      put ' SortOrder="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Collation);
      set $$attribute trim(@Collation);
      put ' Collation="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@format);
      set $$attribute trim(@format);
      put ' format="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Formatted);
      set $$attribute trim(@Formatted);
      put ' Formatted="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@MissingEnabled);
      set $$attribute trim(@MissingEnabled);
      put ' MissingEnabled="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@OtherEnabled);
      set $$attribute trim(@OtherEnabled);
      put ' OtherEnabled="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@OtherType);
      set $$attribute trim(@OtherType);
      put ' OtherType="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@OtherValue);
      set $$attribute trim(@OtherValue);
      put ' OtherValue="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@otherlabel);
      set $$attribute trim(@otherlabel);
      put ' otherlabel="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@NumberOfLevels);
      set $$attribute trim(@NumberOfLevels);
      put ' NumberOfLevels="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@FitStyle);
      set $$attribute trim(@FitStyle);
      put ' FitStyle="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@ChartDataID);
      set $$attribute trim(@ChartDataID);
      put ' ChartDataID="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@StyleBy);
      set $$attribute trim(@StyleBy);
      put ' StyleBy="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Empty);
      set $$attribute trim(@Empty);
      put ' Empty="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@WallVisible);
      set $$attribute trim(@WallVisible);
      put ' WallVisible="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@FillType);
      set $$attribute trim(@FillType);
      put ' FillType="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@FillColor);
      set $$attribute trim(@FillColor);
      put ' FillColor="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@FillFile);
      set $$attribute trim(@FillFile);
      put ' FillFile="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@LineVisible);
      set $$attribute trim(@LineVisible);
      put ' LineVisible="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@LineColor);
      set $$attribute trim(@LineColor);
      put ' LineColor="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@LineStyle);
      set $$attribute trim(@LineStyle);
      put ' LineStyle="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@LineThickness);
      set $$attribute trim(@LineThickness);
      put ' LineThickness="';
      putstream attribute;
      put '"';
    done;
  END;

  DEFINE EVENT GraphRADIdedud;
    start:
      put '<?xml version="1.0" encoding="UTF-8"?>' NL /if ^exists($in_document);
      put '<GraphRADIdedud';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</GraphRADIdedud>' NL;
  END;

  DEFINE EVENT GraphData;
    start:
      put '<GraphData';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</GraphData>' NL;
  END;

  DEFINE EVENT IQGraphData;
    start:
      put '<IQGraphData';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</IQGraphData>' NL;
  END;

  DEFINE EVENT EnterpriseData;
    start:
      put '<EnterpriseData';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</EnterpriseData>' NL;
  END;

  DEFINE EVENT EmbeddedData;
    start:
      put '<EmbeddedData';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</EmbeddedData>' NL;
  END;

  DEFINE EVENT Variables;
    start:
      put '<Variables';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</Variables>' NL;
  END;

  DEFINE EVENT ValuesList;
    start:
      put '<ValuesList';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</ValuesList>' NL;
  END;

  DEFINE EVENT DataModelValues;
    start:
      put '<DataModelValues';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</DataModelValues>' NL;
  END;

  DEFINE EVENT ChartDataList;
    start:
      put '<ChartDataList';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</ChartDataList>' NL;
  END;

  DEFINE EVENT Roles;
    start:
      put '<Roles';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</Roles>' NL;
  END;

  DEFINE EVENT MidpointValues;
    start:
      put '<MidpointValues';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</MidpointValues>' NL;
  END;

  DEFINE EVENT Ranges;
    start:
      put '<Ranges';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</Ranges>' NL;
  END;

  DEFINE EVENT GraphView;
    start:
      put '<GraphView';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</GraphView>' NL;
  END;

  DEFINE EVENT GraphSection;
    start:
      put '<GraphSection';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</GraphSection>' NL;
  END;

  DEFINE EVENT GraphBody;
    start:
      put '<GraphBody';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</GraphBody>' NL;
  END;

  DEFINE EVENT GraphTitles;
    start:
      put '<GraphTitles';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</GraphTitles>' NL;
  END;

  DEFINE EVENT ChartAreas;
    start:
      put '<ChartAreas';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</ChartAreas>' NL;
  END;

  DEFINE EVENT Walls;
    start:
      put '<Walls';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</Walls>' NL;
  END;

  DEFINE EVENT Charts;
    start:
      put '<Charts';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</Charts>' NL;
  END;

  DEFINE EVENT AnnotationAssociations;
    start:
      put '<AnnotationAssociations';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</AnnotationAssociations>' NL;
  END;

  DEFINE EVENT GraphXMLParam;
    start:
      put '<GraphXMLParam';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</GraphXMLParam>' NL;
  END;

  DEFINE EVENT Graph;
    start:
      put '<Graph';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</Graph>' NL;
  END;

  DEFINE EVENT Variable;
    start:
      put '<Variable';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</Variable>' NL;
  END;

  DEFINE EVENT DataModelValue;
    start:
      put '<DataModelValue';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</DataModelValue>' NL;
  END;

  DEFINE EVENT ChartData;
    start:
      put '<ChartData';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</ChartData>' NL;
  END;

  DEFINE EVENT Role;
    start:
      put '<Role';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</Role>' NL;
  END;

  DEFINE EVENT Categorization;
    start:
      put '<Categorization';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</Categorization>' NL;
  END;

  DEFINE EVENT DataValue;
    start:
      put '<DataValue';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</DataValue>' NL;
  END;

  DEFINE EVENT GraphTitle;
    start:
      put '<GraphTitle';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</GraphTitle>' NL;
  END;

  DEFINE EVENT ChartArea;
    start:
      put '<ChartArea';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</ChartArea>' NL;
  END;

  DEFINE EVENT Wall;
    start:
      put '<Wall';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</Wall>' NL;
  END;

  DEFINE EVENT ChartBorderLine;
    start:
      put '<ChartBorderLine';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</ChartBorderLine>' NL;
  END;

  DEFINE EVENT Background;
    start:
      put '<Background';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</Background>' NL;
  END;

  DEFINE EVENT MapWKB;
    start:
      put '<MapWKB';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</MapWKB>' NL;
  END;
END;
