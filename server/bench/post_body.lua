-- wrk script: posts the prebuilt multipart body in BODY_FILE to every request, as the
-- client's host posts an update check. The boundary is read from the body's first
-- line ("--" boundary), where the host's writer put it.
local file = assert(io.open(os.getenv("BODY_FILE"), "rb"))
wrk.method = "POST"
wrk.body = file:read("*a")
file:close()
local boundary = assert(wrk.body:match("^%-%-([^\r\n]+)\r\n"), "BODY_FILE is not a multipart body")
wrk.headers["Content-Type"] = "multipart/form-data; boundary=" .. boundary
