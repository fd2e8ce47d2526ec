-- Drives `vorlane --lsp` from Neovim's built-in client, headless: a
-- workspace with natives and a faulty script; the diagnostics' places and
-- messages; an edit that changes them; a definition and a hover.
-- Run as: VORLANE_EXE=... nvim --headless --clean -c 'luafile neovim.lua'
-- Quits with status 0 when every check holds, 1 otherwise.

local exe = os.getenv('VORLANE_EXE')
local failures = {}

local function check(condition, what)
  if not condition then table.insert(failures, what) end
end

local function write(path, lines)
  vim.fn.mkdir(vim.fn.fnamemodify(path, ':h'), 'p')
  vim.fn.writefile(lines, path)
end

local function run()
  local root = vim.fn.tempname()
  write(root .. '/natives/Common.j', {
    'type widget extends handle',
    'type unit extends widget',
    'native GetUnitName takes unit whichUnit returns string',
  })
  write(root .. '/natives/Blizzard.j', {
    'function BJDebugMsg takes string msg returns nothing',
    'endfunction',
  })
  -- Line 3 has a fault after non-ASCII text: Neovim counts columns in bytes,
  -- the server in UTF-16 units.
  write(root .. '/map.j', {
    'function Show takes unit u returns nothing',
    '    call BJDebugMsg(GetUnitName(u))',
    '    call BJDebugMsg("café" + Missing)',
    'endfunction',
  })

  local client_id = vim.lsp.start_client({ name = 'vorlane', cmd = { exe, '--lsp' }, root_dir = root })
  check(client_id ~= nil, 'the client starts')
  vim.cmd('edit ' .. root .. '/map.j')
  local buffer = vim.api.nvim_get_current_buf()
  vim.lsp.buf_attach_client(buffer, client_id)

  local got = vim.wait(10000, function() return #vim.diagnostic.get(buffer) > 0 end, 20)
  check(got, 'diagnostics arrive')
  local diagnostics = vim.diagnostic.get(buffer)
  check(#diagnostics == 1, 'one diagnostic, found ' .. #diagnostics)
  local d = diagnostics[1] or {}
  check(d.message == "Undeclared identifier 'Missing'", 'the message: ' .. tostring(d.message))
  check(d.lnum == 2, 'the line: ' .. tostring(d.lnum))
  local line = vim.api.nvim_buf_get_lines(buffer, 2, 3, false)[1]
  local byte = string.find(line, 'Missing', 1, true) - 1
  check(d.col == byte and d.end_col == byte + 7, 'the columns: ' .. tostring(d.col) .. '-' .. tostring(d.end_col))
  check(d.source == 'vorlane', 'the source: ' .. tostring(d.source))
  check(d.code == 'undeclared-identifier', 'the code: ' .. tostring(d.code))
  check(d.severity == vim.diagnostic.severity.ERROR, 'the severity')

  -- An edit: the fault goes, another comes on line 1.
  vim.api.nvim_buf_set_lines(buffer, 1, 3, false, {
    '    call BJDebugMsg(GetUnitName(u), 1)',
    '    call BJDebugMsg("café")',
  })
  got = vim.wait(10000, function()
    local now = vim.diagnostic.get(buffer)
    return #now == 1 and now[1].lnum == 1
  end, 20)
  check(got, 'the diagnostics follow the edit')
  local after = vim.diagnostic.get(buffer)[1] or {}
  check(after.message == "Function 'BJDebugMsg' needs 1 parameters, but found 2",
        'the new message: ' .. tostring(after.message))

  -- Definition of GetUnitName (line 2, on its name): in the natives file.
  local function request(method, row, col)
    local params = {
      textDocument = vim.lsp.util.make_text_document_params(buffer),
      position = { line = row, character = col },
    }
    local responses = vim.lsp.buf_request_sync(buffer, method, params, 5000) or {}
    local response = responses[client_id] or {}
    return response.result
  end
  local definition = request('textDocument/definition', 1, 25)
  check(type(definition) == 'table' and definition.uri == vim.uri_from_fname(root .. '/natives/Common.j'),
        'the definition is in Common.j: ' .. vim.inspect(definition))
  check(type(definition) == 'table' and definition.range.start.line == 2, 'the definition line')

  local hover = request('textDocument/hover', 1, 25)
  local text = type(hover) == 'table' and hover.contents and hover.contents.value or ''
  check(text:find('native GetUnitName takes unit whichUnit returns string', 1, true) ~= nil,
        'the hover: ' .. vim.inspect(hover))

  vim.lsp.stop_client(client_id)
  vim.wait(5000, function() return vim.lsp.get_client_by_id(client_id) == nil end, 20)
  vim.fn.delete(root, 'rf')
end

local ok, problem = pcall(run)
if not ok then table.insert(failures, 'error: ' .. tostring(problem)) end
if #failures > 0 then
  io.stderr:write(table.concat(failures, '\n') .. '\n')
  vim.cmd('cquit 1')
else
  io.stdout:write('neovim lsp test: all checks hold\n')
  vim.cmd('qall!')
end
