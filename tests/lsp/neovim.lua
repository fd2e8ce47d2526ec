-- Drives `vorlane --lsp` from Neovim's built-in client, headless: a
-- workspace with natives and a faulty script; the diagnostics' places and
-- messages; an edit that changes them; a definition and a hover;
-- completion with an item accepted, signature help, references, a rename
-- that changes the buffer, a quick fix applied, and semantic tokens. With
-- VORLANE_LSP_REAL_MAP set to a large map (natives beside it), the size of
-- its outline and the time the editor takes to make it into a list are
-- printed (measured, not checked).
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

  local client = vim.lsp.get_client_by_id(client_id)
  local function wait_clean(what)
    local clean = vim.wait(10000, function() return #vim.diagnostic.get(buffer) == 0 end, 20)
    check(clean, what .. ': ' .. vim.inspect(vim.diagnostic.get(buffer)))
  end
  local function request_at(method, row, col, extra)
    local params = {
      textDocument = vim.lsp.util.make_text_document_params(buffer),
      position = { line = row, character = col },
    }
    for k, v in pairs(extra or {}) do params[k] = v end
    local responses = vim.lsp.buf_request_sync(buffer, method, params, 5000) or {}
    local response = responses[client_id] or {}
    check(response.err == nil, method .. ' answers without an error: ' .. vim.inspect(response.err))
    return response.result
  end

  -- Completion: a name half written; the item is accepted as a client
  -- does, replacing what was typed with the item's text.
  vim.api.nvim_buf_set_lines(buffer, 0, -1, false, {
    'function Show takes unit u returns nothing',
    '    local string name = GetUnitName(u)',
    '    call BJDebugMsg(name)',
    '    call BJDebugMsg(GetU',
    'endfunction',
  })
  local completion = request_at('textDocument/completion', 3, 24)
  local items = completion and (completion.items or completion) or {}
  local chosen = nil
  for _, item in ipairs(items) do
    if item.label == 'GetUnitName' then chosen = item end
    check(item.label:sub(1, 4):lower() == 'getu', 'completion is filtered by the prefix: ' .. item.label)
  end
  check(chosen ~= nil and chosen.detail == 'native GetUnitName takes unit whichUnit returns string',
        'completion offers GetUnitName with its declaration: ' .. vim.inspect(chosen))
  if chosen then
    vim.api.nvim_buf_set_text(buffer, 3, 20, 3, 24, { (chosen.insertText or chosen.label) .. '(u))' })
  end
  check(vim.api.nvim_buf_get_lines(buffer, 3, 4, false)[1] == '    call BJDebugMsg(GetUnitName(u))',
        'the accepted item is in the buffer')
  wait_clean('no diagnostics after the completion')

  -- Signature help inside the inner call, then the outer one.
  local help = request_at('textDocument/signatureHelp', 3, 32)
  local signature = help and help.signatures and help.signatures[1] or {}
  check(signature.label == 'native GetUnitName takes unit whichUnit returns string',
        'signature of the inner call: ' .. vim.inspect(help))
  check(help and help.activeParameter == 0, 'the active parameter')
  help = request_at('textDocument/signatureHelp', 2, 20)
  signature = help and help.signatures and help.signatures[1] or {}
  check(signature.label == 'function BJDebugMsg takes string msg returns nothing', 'signature of BJDebugMsg')

  -- References of the local, with its declaration.
  local references = request_at('textDocument/references', 1, 18, { context = { includeDeclaration = true } }) or {}
  check(#references == 2, 'two references of name: ' .. vim.inspect(references))

  -- Rename: the buffer changes.
  vim.api.nvim_win_set_cursor(0, { 2, 18 })
  vim.lsp.buf.rename('label')
  local renamed = vim.wait(10000, function()
    local lines = vim.api.nvim_buf_get_lines(buffer, 1, 3, false)
    return lines[1] == '    local string label = GetUnitName(u)' and lines[2] == '    call BJDebugMsg(label)'
  end, 20)
  check(renamed, 'the rename changes the buffer: ' .. vim.inspect(vim.api.nvim_buf_get_lines(buffer, 0, -1, false)))

  -- A quick fix: `1.` becomes `1.0`, and the diagnostic goes.
  vim.api.nvim_buf_set_lines(buffer, 2, 2, false, { '    local real r = 1.' })
  got = vim.wait(10000, function() return #vim.diagnostic.get(buffer) == 1 end, 20)
  check(got, 'the invalid real is reported')
  local actions = request_at('textDocument/codeAction', 2, 19, {
    range = { start = { line = 2, character = 19 }, ['end'] = { line = 2, character = 21 } },
    context = { diagnostics = {} },
  }) or {}
  -- The certain fix is the preferred one; the suppression comes beside it.
  local fix, suppression = nil, nil
  for _, action in ipairs(actions) do
    if action.isPreferred then fix = action else suppression = action end
  end
  check(#actions == 2 and fix and fix.title == "Write '1.0'", 'a quick fix: ' .. vim.inspect(actions))
  check(suppression and suppression.title == "Ignore 'invalid-float' on this line", 'a suppression beside it')
  if fix then vim.lsp.util.apply_workspace_edit(fix.edit, 'utf-16') end
  check(vim.api.nvim_buf_get_lines(buffer, 2, 3, false)[1] == '    local real r = 1.0', 'the fix is applied')
  wait_clean('no diagnostics after the fix')

  -- Semantic tokens: the parameter u and the native, by the legend.
  local legend = client.server_capabilities.semanticTokensProvider.legend
  local tokens = request_at('textDocument/semanticTokens/full', 0, 0) or {}
  local seen, line, col = {}, 0, 0
  local data = tokens.data or {}
  for i = 1, #data, 5 do
    if data[i] > 0 then col = 0 end
    line, col = line + data[i], col + data[i + 1]
    local text = vim.api.nvim_buf_get_lines(buffer, line, line + 1, false)[1] or ''
    seen[text:sub(col + 1, col + data[i + 2])] = legend.tokenTypes[data[i + 3] + 1]
  end
  check(seen.u == 'parameter' and seen.GetUnitName == 'function' and seen.label == 'variable' and seen.unit == 'type',
        'semantic tokens: ' .. vim.inspect(seen))

  -- The outline of a large map: its size, and the time the editor takes to
  -- turn it into a list.
  local real = os.getenv('VORLANE_LSP_REAL_MAP')
  if real and real ~= '' then
    local big_client = vim.lsp.start_client({ name = 'vorlane-big', cmd = { exe, '--lsp' },
                                              root_dir = vim.fn.fnamemodify(real, ':h') })
    vim.cmd('edit ' .. real)
    local big = vim.api.nvim_get_current_buf()
    vim.lsp.buf_attach_client(big, big_client)
    vim.wait(60000, function()
      local c = vim.lsp.get_client_by_id(big_client)
      return c ~= nil and c.server_capabilities ~= nil and c.server_capabilities.documentSymbolProvider ~= nil
    end, 20)
    local started = vim.loop.hrtime()
    local responses = vim.lsp.buf_request_sync(big, 'textDocument/documentSymbol',
      { textDocument = vim.lsp.util.make_text_document_params(big) }, 60000) or {}
    local answered = vim.loop.hrtime()
    local result = (responses[big_client] or {}).result or {}
    local list = vim.lsp.util.symbols_to_items(result, big)
    local shown = vim.loop.hrtime()
    check(#list > 0, 'the outline of the large map has entries')
    io.stdout:write(string.format('outline of %s: %d entries, %d bytes of JSON, %.0f ms to answer, %.0f ms to list\n',
      real, #list, #vim.fn.json_encode(result), (answered - started) / 1e6, (shown - answered) / 1e6))
    vim.lsp.stop_client(big_client)
  end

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
