define textblock letter;
   mvar who;
   dynamic total;
   notes "A letter of our own.";
   h1 "Dear " || who;
   p "Your total is " || total || " (" || (total / 12) || " a month).";
   p "Thanks" / style = closing;
   p;
   h3 "Details" / style = sub;
   heading "Plain";
   list / style = bullets;
      item "first" / value = 1;
      item;
         p "second, in two";
         p "paragraphs";
         list;
            item "nested";
         end;
      end;
      item "third" / format = 8.2;
   end;
   h6 "End";
end;

define textblock empty;
end;

define package everything;
   notes "Every clause.";
   publish = webdav properties ( host = "example.test" user = "me" );
   path "site/root" files = body contents pages frame stylesheet code data
      filename = "index.html" mimetypes = "text/html" mimetype = "text/plain";
   path "scripts" files = code files = body files = data
      filename = "a.js";
   path "bare";
   default_path = "out";
   description = "A package";
   abstract = "short";
   namevalue = "n=v";
   archive_name = "arch.zip";
   mimetype = "application/zip";
   clear;
   no_publishing_framework = off;
end;

define package archive_only;
   publish = archive;
end;

define package properties_only;
   publish = prop ( a = "x" );
end;
