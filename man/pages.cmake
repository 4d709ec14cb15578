# The programs whose manual pages come from one template, man/<family>.1.in: for each family the
# names of its columns, each a placeholder @NAME@ of the template, and one row a program with its
# cells separated by "|" (no cell may hold "|" or ";"). These cells are all that the family's pages
# differ in, besides the program's name and the SEE ALSO entries of its siblings, which are listed
# in the order of the rows. Every other program has a template of its own, man/<program>.1.in.
set(SHAPEMEASURE_MAN_FAMILIES meshaxes_angle_search contouraxes_angle_search)

# ROLE1, ROLE2, ROLE3: the roles of the axes that the first and second search fix and of the
# derived third; KEEP1, KEEP2: the extent that each search keeps; REPLACED: when a later direction
# replaces the kept one; LINE1: the extents along d1, d2 and d3 in the order line 1 prints them.
set(meshaxes_angle_search_columns PROGRAM ROLE1 KEEP1 ROLE2 KEEP2 ROLE3 REPLACED LINE1)
set(meshaxes_angle_search_rows
    "meshaxes_lis | long  | greatest | intermediate | greatest | short        | greater in both searches | E3, E2, E1"
    "meshaxes_sil | short | least    | intermediate | least    | long         | smaller in both searches | E1, E2, E3"
    "meshaxes_lsi | long  | greatest | short        | least    | intermediate | greater (first search) or strictly smaller (second search) | E2, E3, E1"
    "meshaxes_sli | short | least    | long         | greatest | intermediate | smaller (first search) or strictly greater (second search) | E1, E3, E2")

# ROLE: the role of the axis that the search fixes; KEPT: the direction it keeps; AXIS: the axis of
# the trial frame that becomes that axis; OTHER: the perpendicular axis; REPLACED: when a later
# angle replaces the kept one.
set(contouraxes_angle_search_columns PROGRAM ROLE KEPT AXIS OTHER REPLACED)
set(contouraxes_angle_search_rows
    "contouraxes_sl | short | along which the points extend least | u | the long axis               | smaller"
    "contouraxes_ls | long  | across which the points extend most | v | the short axis \\fIu\\fR | greater")
