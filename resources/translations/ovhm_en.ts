<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AboutUs</name>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>热力灭菌验证系统</source>
        <translation>Thermal Sterilisation Validation System</translation>
    </message>
    <message>
        <source>版本：V1.1</source>
        <translation>Version: V1.1</translation>
    </message>
    <message>
        <source>版权所有 © HMQR5800 开发组，保留所有权利。</source>
        <translation>© HMQR5800 team, all rights reserved.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>版本：</source>
        <translation>Version: </translation>
    </message>
</context>
<context>
    <name>AcquisitionDevice</name>
    <message>
        <source>设备列表</source>
        <translation>Instruments</translation>
    </message>
    <message>
        <source>采集设备设置</source>
        <translation>Instrument settings</translation>
    </message>
    <message>
        <source>设备型号：</source>
        <translation>Model:</translation>
    </message>
    <message>
        <source>序列号：</source>
        <translation>Serial no.:</translation>
    </message>
    <message>
        <source>扫描间隔：</source>
        <translation>Scan interval:</translation>
    </message>
    <message>
        <source>S</source>
        <translation>s</translation>
    </message>
    <message>
        <source>采集速率：</source>
        <translation>Scan rate:</translation>
    </message>
    <message>
        <source>通讯方式：</source>
        <translation>Link:</translation>
    </message>
    <message>
        <source>未连接</source>
        <translation>Not connected</translation>
    </message>
    <message>
        <source>端口号：</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>波特率：</source>
        <translation>Baud rate:</translation>
    </message>
    <message>
        <source>通道选择：</source>
        <translation>Channel configuration:</translation>
    </message>
    <message>
        <source>测试</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>设备测试成功！</source>
        <translation>Instrument test passed!</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>连接状态</source>
        <translation>Connection</translation>
    </message>
    <message>
        <source>设备型号</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial no.</translation>
    </message>
    <message>
        <source>扫描间隔</source>
        <translation>Scan interval</translation>
    </message>
    <message>
        <source>扫描速率</source>
        <translation>Scan rate</translation>
    </message>
    <message>
        <source>配置文件</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <source>通讯类型</source>
        <translation>Link</translation>
    </message>
    <message>
        <source>查看采集设备信息</source>
        <translation>Viewed the acquisition instruments</translation>
    </message>
    <message>
        <source>采集设备</source>
        <translation>Acquisition</translation>
    </message>
    <message>
        <source>慢速</source>
        <translation>Slow</translation>
    </message>
    <message>
        <source>串口号：</source>
        <translation>Serial port:</translation>
    </message>
    <message>
        <source>IP地址：</source>
        <translation>IP address:</translation>
    </message>
    <message>
        <source>请先输入序列号！</source>
        <translation>Please enter the serial number first!</translation>
    </message>
    <message>
        <source>采集间隔必须大于0！</source>
        <translation>The scan interval must be greater than 0!</translation>
    </message>
    <message>
        <source>请先选择配置文件！</source>
        <translation>Please choose a channel configuration first!</translation>
    </message>
    <message>
        <source>连接信息错误！</source>
        <translation>The connection settings are wrong!</translation>
    </message>
    <message>
        <source>数据保存失败！</source>
        <translation>Saving the data failed!</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>修改</source>
        <translation>Modify</translation>
    </message>
    <message>
        <source>通道：</source>
        <translation> channels: </translation>
    </message>
    <message>
        <source>数据保存成功！</source>
        <translation>Data saved!</translation>
    </message>
    <message>
        <source>修改扫描间隔为:</source>
        <translation>Scan interval changed to: </translation>
    </message>
    <message>
        <source>修改扫描速率为:</source>
        <translation>Scan rate changed to: </translation>
    </message>
    <message>
        <source>请先选择需要删除的文件！</source>
        <translation>Please choose what to delete first!</translation>
    </message>
    <message>
        <source>:是否删除?</source>
        <translation>: delete?</translation>
    </message>
    <message>
        <source>删除数据失败！</source>
        <translation>Deleting the data failed!</translation>
    </message>
    <message>
        <source>删除采集设备：</source>
        <translation>Deleted acquisition instrument: </translation>
    </message>
    <message>
        <source>设备连接失败！</source>
        <translation>The instrument could not be connected!</translation>
    </message>
    <message>
        <source>获取序列号失败！</source>
        <translation>Reading the serial number failed!</translation>
    </message>
    <message>
        <source>同步设备时间失败！</source>
        <translation>Setting the instrument clock failed!</translation>
    </message>
    <message>
        <source>通道设置失败,请退出重试!</source>
        <translation>Setting the channels failed, please leave and try again!</translation>
    </message>
    <message>
        <source>采集间隔设置失败,请退出重试!</source>
        <translation>Setting the scan interval failed, please leave and try again!</translation>
    </message>
    <message>
        <source>测试采集设备通讯连接</source>
        <translation>Tested the acquisition instrument link</translation>
    </message>
</context>
<context>
    <name>BleCentral</name>
    <message>
        <source>没有可用的蓝牙适配器</source>
        <translation>No Bluetooth adapter available</translation>
    </message>
    <message>
        <source>蓝牙未打开</source>
        <translation>Bluetooth is switched off</translation>
    </message>
</context>
<context>
    <name>CalibrationJudge</name>
    <message>
        <source>:稳定指标不合格，</source>
        <translation>: stability index failed, </translation>
    </message>
    <message>
        <source>:偏差指标不合格，</source>
        <translation>: deviation index failed, </translation>
    </message>
</context>
<context>
    <name>CalibrationReportPage</name>
    <message>
        <source>查询</source>
        <translation>Query</translation>
    </message>
    <message>
        <source>报告设置</source>
        <translation>Report settings</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>查看项目</source>
        <translation>View project</translation>
    </message>
    <message>
        <source>删除项目</source>
        <translation>Delete project</translation>
    </message>
    <message>
        <source>报告管理</source>
        <translation>Report management</translation>
    </message>
    <message>
        <source>项目名称</source>
        <translation>Project name</translation>
    </message>
    <message>
        <source>创建用户</source>
        <translation>Created by</translation>
    </message>
    <message>
        <source>创建时间</source>
        <translation>Created at</translation>
    </message>
    <message>
        <source>采集设备型号</source>
        <translation>Acquisition model</translation>
    </message>
    <message>
        <source>采集设备序列号</source>
        <translation>Acquisition serial number</translation>
    </message>
    <message>
        <source>扫描间隔</source>
        <translation>Scan interval</translation>
    </message>
    <message>
        <source>温场设备型号</source>
        <translation>Source model</translation>
    </message>
    <message>
        <source>温场设备序列号</source>
        <translation>Source serial number</translation>
    </message>
    <message>
        <source>温度标准类型</source>
        <translation>Reference type</translation>
    </message>
    <message>
        <source>温度标准序列号</source>
        <translation>Reference serial number</translation>
    </message>
    <message>
        <source>通道文件名称</source>
        <translation>Channel file</translation>
    </message>
    <message>
        <source>查询验后报告</source>
        <translation>Queried post-verification reports</translation>
    </message>
    <message>
        <source>查询验前报告</source>
        <translation>Queried pre-verification reports</translation>
    </message>
    <message>
        <source>查看验后校准项目：</source>
        <translation>Viewed post-verification calibration: </translation>
    </message>
    <message>
        <source>查看验前校准项目：</source>
        <translation>Viewed pre-verification calibration: </translation>
    </message>
    <message>
        <source>项目名称:</source>
        <translation>Project name:</translation>
    </message>
    <message>
        <source>创建人:</source>
        <translation>Created by:</translation>
    </message>
    <message>
        <source>创建时间:</source>
        <translation>Created at:</translation>
    </message>
    <message>
        <source>使用的采集设备</source>
        <translation>Acquisition instrument</translation>
    </message>
    <message>
        <source>型号：</source>
        <translation>Model:</translation>
    </message>
    <message>
        <source>序列号：</source>
        <translation>Serial number:</translation>
    </message>
    <message>
        <source>通讯方式：</source>
        <translation>Link type:</translation>
    </message>
    <message>
        <source>IP/COM：</source>
        <translation>IP/COM:</translation>
    </message>
    <message>
        <source>Port/BaudRate：</source>
        <translation>Port/BaudRate:</translation>
    </message>
    <message>
        <source>扫描间隔：</source>
        <translation>Scan interval:</translation>
    </message>
    <message>
        <source>扫描速率：</source>
        <translation>Scan rate:</translation>
    </message>
    <message>
        <source>使用的温场设备</source>
        <translation>Temperature source</translation>
    </message>
    <message>
        <source>COM：</source>
        <translation>COM:</translation>
    </message>
    <message>
        <source>BaudRate：</source>
        <translation>BaudRate:</translation>
    </message>
    <message>
        <source>使用的温度标准</source>
        <translation>Reference thermometer</translation>
    </message>
    <message>
        <source>类型：</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>相关参数</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>校准点温度：</source>
        <translation>Calibration points:</translation>
    </message>
    <message>
        <source>采样延迟：</source>
        <translation>Sampling delay:</translation>
    </message>
    <message>
        <source>探头稳定指标：</source>
        <translation>Probe stability index:</translation>
    </message>
    <message>
        <source>标准探头稳定：</source>
        <translation>Reference stability:</translation>
    </message>
    <message>
        <source>探头偏差指标：</source>
        <translation>Probe deviation index:</translation>
    </message>
    <message>
        <source>校后偏差指标：</source>
        <translation>After-calibration limit:</translation>
    </message>
    <message>
        <source>校准时长：</source>
        <translation>Calibration time:</translation>
    </message>
    <message>
        <source>验前校准名称：</source>
        <translation>Pre-verification calibration:</translation>
    </message>
    <message>
        <source>通道文件名称：</source>
        <translation>Channel file:</translation>
    </message>
    <message>
        <source>通道名称：</source>
        <translation>Channels:</translation>
    </message>
    <message>
        <source>通道校准状态：</source>
        <translation>Channel verdicts:</translation>
    </message>
    <message>
        <source>通道偏差补偿：</source>
        <translation>Channel corrections:</translation>
    </message>
    <message>
        <source>此用户无权限删除数据!</source>
        <translation>This user may not delete data!</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>删除 </source>
        <translation>Delete </translation>
    </message>
    <message>
        <source> 请输入用户密码：</source>
        <translation> - enter your password:</translation>
    </message>
    <message>
        <source>请先选择需要删除的项目!</source>
        <translation>Select the project to delete first!</translation>
    </message>
    <message>
        <source>删除数据失败!</source>
        <translation>Deleting the data failed!</translation>
    </message>
    <message>
        <source>删除验后校准项目：</source>
        <translation>Deleted post-verification calibration: </translation>
    </message>
    <message>
        <source>删除验前校准项目：</source>
        <translation>Deleted pre-verification calibration: </translation>
    </message>
    <message>
        <source>当前用户没有权限使用该功能!</source>
        <translation>The current user may not use this function!</translation>
    </message>
    <message>
        <source>打开文件</source>
        <translation>Save file</translation>
    </message>
    <message>
        <source>数据异常，生成报表失败!</source>
        <translation>The data are inconsistent, the report was not written!</translation>
    </message>
    <message>
        <source>报表文件%1无法写入：%2</source>
        <translation>The report file %1 could not be written: %2</translation>
    </message>
    <message>
        <source>导出验后校准项目：</source>
        <translation>Exported post-verification calibration: </translation>
    </message>
    <message>
        <source>导出验前校准项目：</source>
        <translation>Exported pre-verification calibration: </translation>
    </message>
    <message>
        <source>报表生成成功!</source>
        <translation>Report written!</translation>
    </message>
    <message>
        <source>校准报告%1打印电子签名：%2</source>
        <translation>Calibration report %1 printed the electronic signatures: %2</translation>
    </message>
</context>
<context>
    <name>CalibrationSampleModel</name>
    <message>
        <source>批次</source>
        <translation>Batch</translation>
    </message>
</context>
<context>
    <name>CalibrationSession</name>
    <message>
        <source>扫描间隔必须不小于1秒!</source>
        <translation>The scan interval must be at least 1 s!</translation>
    </message>
    <message>
        <source>未找到通道配置!</source>
        <translation>Channel configuration not found!</translation>
    </message>
    <message>
        <source>通道选择与通道配置不符!</source>
        <translation>The channel selection does not match the channel configuration!</translation>
    </message>
    <message>
        <source>单次探头个数必须大于0!</source>
        <translation>Probes per batch must be greater than 0!</translation>
    </message>
    <message>
        <source>未设置校准温度!</source>
        <translation>No calibration temperature set!</translation>
    </message>
    <message>
        <source>未选择通道！</source>
        <translation>No channel selected!</translation>
    </message>
    <message>
        <source>未找到前校准源!</source>
        <translation>No pre-verification calibration found!</translation>
    </message>
    <message>
        <source>前校准数据与通道配置不符!</source>
        <translation>The pre-verification calibration does not match the channel configuration!</translation>
    </message>
    <message>
        <source>校准点指标与校准点不符!</source>
        <translation>The limits do not match the calibration points!</translation>
    </message>
</context>
<context>
    <name>CalibrationWorker</name>
    <message>
        <source>中断退出!</source>
        <translation>Interrupted!</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>校准结束，设备关闭连接！</source>
        <translation>Calibration finished, instruments disconnected!</translation>
    </message>
    <message>
        <source>设置通道偏差失败!</source>
        <translation>Setting the channel offsets failed!</translation>
    </message>
    <message>
        <source>请更换下一批次探头，更换好后点击确定按钮继续！</source>
        <translation>Change to the next batch of probes, then click OK to continue!</translation>
    </message>
    <message>
        <source>验前数据采集中...</source>
        <translation>Acquiring before-calibration data...</translation>
    </message>
    <message>
        <source>验后数据采集中...</source>
        <translation>Acquiring after-calibration data...</translation>
    </message>
    <message>
        <source>设备连接中...</source>
        <translation>Connecting instruments...</translation>
    </message>
    <message>
        <source>采集设备打开失败,请重试!</source>
        <translation>Opening the acquisition instrument failed, please retry!</translation>
    </message>
    <message>
        <source>温场设备打开失败,请重试!</source>
        <translation>Opening the temperature source failed, please retry!</translation>
    </message>
    <message>
        <source>温度标准打开失败,请重试!</source>
        <translation>Opening the reference thermometer failed, please retry!</translation>
    </message>
    <message>
        <source>温场连接失败，请检查温场设备！</source>
        <translation>Temperature source connection failed, please check the source!</translation>
    </message>
    <message>
        <source>设置温场温度失败，请检查温场设备！</source>
        <translation>Setting the source temperature failed, please check the source!</translation>
    </message>
    <message>
        <source>温场连接失败,请退出查看原因!</source>
        <translation>Temperature source connection failed, please exit and check the cause!</translation>
    </message>
    <message>
        <source>通道参数设置中...</source>
        <translation>Setting up channels...</translation>
    </message>
    <message>
        <source>通道设置失败，请检查采集设备！</source>
        <translation>Channel set-up failed, please check the acquisition instrument!</translation>
    </message>
    <message>
        <source>采集设备连接失败!</source>
        <translation>Acquisition instrument connection failed!</translation>
    </message>
    <message>
        <source>通道初始化失败!</source>
        <translation>Channel initialisation failed!</translation>
    </message>
    <message>
        <source>温度标准初始化错误!</source>
        <translation>Reference thermometer initialisation error!</translation>
    </message>
    <message>
        <source>温场稳定判断中...</source>
        <translation>Waiting for the source to stabilise...</translation>
    </message>
    <message>
        <source>验前稳定等待中...</source>
        <translation>Waiting for the sampling delay to pass...</translation>
    </message>
    <message>
        <source>获取温场稳定状态失败，请检查温场设备！</source>
        <translation>Reading the source stability failed, please check the source!</translation>
    </message>
    <message>
        <source>温场连接失败,请退出检查问题!</source>
        <translation>Temperature source connection failed, please exit and check!</translation>
    </message>
    <message>
        <source>获取采集数据失败，请检查采集设备！</source>
        <translation>Reading the acquisition data failed, please check the instrument!</translation>
    </message>
    <message>
        <source>连接采集设备失败，请检查采集设备！</source>
        <translation>Connecting the acquisition instrument failed, please check it!</translation>
    </message>
    <message>
        <source>获取标准温度失败，请检查设备！</source>
        <translation>Reading the reference temperature failed, please check the instruments!</translation>
    </message>
    <message>
        <source>连接温场设备失败，请检查温场设备！</source>
        <translation>Connecting the temperature source failed, please check it!</translation>
    </message>
    <message>
        <source>连接标准设备失败，请检查标准设备！</source>
        <translation>Connecting the reference thermometer failed, please check it!</translation>
    </message>
</context>
<context>
    <name>ChannelConfig</name>
    <message>
        <source>通道配置</source>
        <translation>Channel configuration</translation>
    </message>
    <message>
        <source>名称：</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>通道个数：</source>
        <translation>Channels:</translation>
    </message>
    <message>
        <source>采集设备型号：</source>
        <translation>Instrument model:</translation>
    </message>
    <message>
        <source>模块配置：</source>
        <translation>Modules:</translation>
    </message>
    <message>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <source>2</source>
        <translation>2</translation>
    </message>
    <message>
        <source>3</source>
        <translation>3</translation>
    </message>
    <message>
        <source>4</source>
        <translation>4</translation>
    </message>
    <message>
        <source>5</source>
        <translation>5</translation>
    </message>
    <message>
        <source>6</source>
        <translation>6</translation>
    </message>
    <message>
        <source>打开文件</source>
        <translation>Open file</translation>
    </message>
    <message>
        <source>新建文件</source>
        <translation>New</translation>
    </message>
    <message>
        <source>删除文件</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>通道编号</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>通道标签</source>
        <translation>Label</translation>
    </message>
    <message>
        <source>通道类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>通道功能</source>
        <translation>Range</translation>
    </message>
    <message>
        <source>接线线制</source>
        <translation>Wiring</translation>
    </message>
    <message>
        <source>单位</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>查看通道文件：</source>
        <translation>Viewed channel configuration: </translation>
    </message>
    <message>
        <source>新建通道文件：</source>
        <translation>New channel configuration: </translation>
    </message>
    <message>
        <source>请先选择需要删除的文件!</source>
        <translation>Choose the file to delete first!</translation>
    </message>
    <message>
        <source>:是否删除?</source>
        <translation>: delete?</translation>
    </message>
    <message>
        <source>删除通道文件：</source>
        <translation>Deleted channel configuration: </translation>
    </message>
    <message>
        <source>删除文件失败!</source>
        <translation>Deleting the file failed!</translation>
    </message>
</context>
<context>
    <name>ChannelConfigAdd</name>
    <message>
        <source>添加配置文件</source>
        <translation>New configuration</translation>
    </message>
    <message>
        <source>通道配置</source>
        <translation>Channel configuration</translation>
    </message>
    <message>
        <source>名称：</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>采集设备型号：</source>
        <translation>Instrument model:</translation>
    </message>
    <message>
        <source>通道个数：</source>
        <translation>Channels:</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>批量设置</source>
        <translation>Batch</translation>
    </message>
    <message>
        <source>参数导入</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>新建文件</source>
        <translation>New</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>选中</source>
        <translation>Tick</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>通道编号</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>通道标签</source>
        <translation>Label</translation>
    </message>
    <message>
        <source>通道类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>通道功能</source>
        <translation>Range</translation>
    </message>
    <message>
        <source>接线线制</source>
        <translation>Wiring</translation>
    </message>
    <message>
        <source>单位</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>取消全选</source>
        <translation>Select none</translation>
    </message>
    <message>
        <source>请先选择通道！</source>
        <translation>Tick channels first!</translation>
    </message>
    <message>
        <source>打开文件</source>
        <translation>Open file</translation>
    </message>
    <message>
        <source>读取文件失败！</source>
        <translation>The file could not be read!</translation>
    </message>
    <message>
        <source>参数文件中%1的值不是有效数字！</source>
        <translation>The values of %1 in the file are not valid numbers!</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channel </translation>
    </message>
    <message>
        <source>参数不是有效数字！</source>
        <translation> parameter is not a valid number!</translation>
    </message>
    <message>
        <source>通道编号不能重复！</source>
        <translation>Channel numbers must not repeat!</translation>
    </message>
    <message>
        <source>通道编号需要递增！</source>
        <translation>Channel numbers must increase!</translation>
    </message>
    <message>
        <source>标签不能含有逗号！</source>
        <translation> label must not contain a comma!</translation>
    </message>
    <message>
        <source>添加成功！</source>
        <translation>Added successfully!</translation>
    </message>
    <message>
        <source>添加数据失败！</source>
        <translation>Adding the data failed!</translation>
    </message>
    <message>
        <source>参数文件中%1的值超出仪器可用的范围！</source>
        <translation>The value of %1 in the parameter file is outside the range the instrument can take!</translation>
    </message>
    <message>
        <source>参数文件过大（超过%1 KB），不是通道配置文件！</source>
        <translation>The parameter file is too large (over %1 KB); it is not a channel configuration file!</translation>
    </message>
    <message>
        <source>文件中没有通道配置参数！</source>
        <translation>The file holds no channel configuration!</translation>
    </message>
</context>
<context>
    <name>ChannelConfigBatch</name>
    <message>
        <source>批量设置</source>
        <translation>Batch</translation>
    </message>
    <message>
        <source>通道类型：</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>通道功能：</source>
        <translation>Range:</translation>
    </message>
    <message>
        <source>接线线制：</source>
        <translation>Wiring:</translation>
    </message>
    <message>
        <source>MX+B(M)：</source>
        <translation>MX+B(M):</translation>
    </message>
    <message>
        <source>MX+B(B)：</source>
        <translation>MX+B(B):</translation>
    </message>
    <message>
        <source>单位：</source>
        <translation>Unit:</translation>
    </message>
    <message>
        <source>A/B0：</source>
        <translation>A/B0:</translation>
    </message>
    <message>
        <source>B/B1：</source>
        <translation>B/B1:</translation>
    </message>
    <message>
        <source>C/B2：</source>
        <translation>C/B2:</translation>
    </message>
    <message>
        <source>D/B3：</source>
        <translation>D/B3:</translation>
    </message>
    <message>
        <source>R0/C4：</source>
        <translation>R0/C4:</translation>
    </message>
    <message>
        <source>A4/C5：</source>
        <translation>A4/C5:</translation>
    </message>
    <message>
        <source>B4/C6：</source>
        <translation>B4/C6:</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>ChannelConfigNew</name>
    <message>
        <source>新建配置文件</source>
        <translation>New configuration</translation>
    </message>
    <message>
        <source>基础信息</source>
        <translation>Basic settings</translation>
    </message>
    <message>
        <source>文件名称：</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>采集设备型号：</source>
        <translation>Instrument model:</translation>
    </message>
    <message>
        <source>通道个数：</source>
        <translation>Channels:</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>模块配置：</source>
        <translation>Modules:</translation>
    </message>
    <message>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <source>2</source>
        <translation>2</translation>
    </message>
    <message>
        <source>3</source>
        <translation>3</translation>
    </message>
    <message>
        <source>4</source>
        <translation>4</translation>
    </message>
    <message>
        <source>5</source>
        <translation>5</translation>
    </message>
    <message>
        <source>6</source>
        <translation>6</translation>
    </message>
    <message>
        <source>补偿设置</source>
        <translation>Compensation</translation>
    </message>
    <message>
        <source>补偿方式：</source>
        <translation>Compensation:</translation>
    </message>
    <message>
        <source>冷端温度：</source>
        <translation>Cold junction:</translation>
    </message>
    <message>
        <source>℃</source>
        <translation>℃</translation>
    </message>
    <message>
        <source>通道类型：</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>接线线制：</source>
        <translation>Wiring:</translation>
    </message>
    <message>
        <source>通道功能：</source>
        <translation>Range:</translation>
    </message>
    <message>
        <source>A/B0：</source>
        <translation>A/B0:</translation>
    </message>
    <message>
        <source>B/B1：</source>
        <translation>B/B1:</translation>
    </message>
    <message>
        <source>C/B2：</source>
        <translation>C/B2:</translation>
    </message>
    <message>
        <source>D/B3：</source>
        <translation>D/B3:</translation>
    </message>
    <message>
        <source>R0：</source>
        <translation>R0:</translation>
    </message>
    <message>
        <source>A4：</source>
        <translation>A4:</translation>
    </message>
    <message>
        <source>B4：</source>
        <translation>B4:</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>下一步</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>请先输入文件名称!</source>
        <translation>Enter a name first!</translation>
    </message>
    <message>
        <source>文件名称不能含有逗号!</source>
        <translation>The name must not contain a comma!</translation>
    </message>
    <message>
        <source>数据库连接失败!</source>
        <translation>The database connection failed!</translation>
    </message>
    <message>
        <source>通道名称已存在!</source>
        <translation>A configuration of that name exists already!</translation>
    </message>
    <message>
        <source>通道数不能为0!</source>
        <translation>The channel count must not be 0!</translation>
    </message>
    <message>
        <source>模块配置不能为空!</source>
        <translation>Choose at least one module!</translation>
    </message>
    <message>
        <source>补偿方式设置错误!</source>
        <translation>The compensation settings are incomplete!</translation>
    </message>
    <message>
        <source>超过最大通道数!</source>
        <translation>More channels than the instrument has!</translation>
    </message>
</context>
<context>
    <name>ChannelConfigOpen</name>
    <message>
        <source>打开配置文件</source>
        <translation>Open configuration</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
</context>
<context>
    <name>ChannelConfirm</name>
    <message>
        <source>通道确认</source>
        <translation>Channel Confirmation</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>批次</source>
        <translation>Batch</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>无效</source>
        <translation>Invalid</translation>
    </message>
    <message>
        <source>可校准</source>
        <translation>Calibratable</translation>
    </message>
    <message>
        <source>不可校准</source>
        <translation>Not calibratable</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>未选择通道！</source>
        <translation>No channel selected!</translation>
    </message>
</context>
<context>
    <name>ChannelSet</name>
    <message>
        <source>通道确认</source>
        <translation>Channel Confirmation</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>选中</source>
        <translation>Selected</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>取消全选</source>
        <translation>Deselect all</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>未选择通道！</source>
        <translation>No channel selected!</translation>
    </message>
</context>
<context>
    <name>ChartView</name>
    <message>
        <source>数据采集</source>
        <translation>Data acquisition</translation>
    </message>
    <message>
        <source>采集时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>单位</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>最小值：</source>
        <translation>Min: </translation>
    </message>
    <message>
        <source>最大值：</source>
        <translation>Max: </translation>
    </message>
    <message>
        <source>平均值：</source>
        <translation>Mean: </translation>
    </message>
    <message>
        <source>当前时间：</source>
        <translation>Time: </translation>
    </message>
</context>
<context>
    <name>CipherDriver</name>
    <message>
        <source>No database key</source>
        <translation>No database key</translation>
    </message>
    <message>
        <source>SQLCipher is not in use</source>
        <translation>SQLCipher is not in use</translation>
    </message>
    <message>
        <source>The database key was refused</source>
        <translation>The database key was refused</translation>
    </message>
    <message>
        <source>Database not open</source>
        <translation>Database not open</translation>
    </message>
</context>
<context>
    <name>Collection7731B</name>
    <message>
        <source>通道未设置！</source>
        <translation>No channel set!</translation>
    </message>
    <message>
        <source>四线制下通道编号超限！</source>
        <translation>Channel number out of range for four-wire!</translation>
    </message>
    <message>
        <source>单位不许超过1个！</source>
        <translation>Only one unit is allowed!</translation>
    </message>
</context>
<context>
    <name>Collection7731Scpi</name>
    <message>
        <source>通道未设置！</source>
        <translation>No channel set!</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channel </translation>
    </message>
    <message>
        <source>类型错误！</source>
        <translation>: wrong type!</translation>
    </message>
    <message>
        <source>功能错误！</source>
        <translation>: wrong function!</translation>
    </message>
    <message>
        <source>接线线制错误！</source>
        <translation>: wrong wiring!</translation>
    </message>
    <message>
        <source>单位错误！</source>
        <translation>: wrong unit!</translation>
    </message>
    <message>
        <source>单位不许超过2个！</source>
        <translation>At most two units are allowed!</translation>
    </message>
</context>
<context>
    <name>Collection7732B</name>
    <message>
        <source>已被占用！</source>
        <translation> is already in use!</translation>
    </message>
    <message>
        <source>不能被设置为:</source>
        <translation> cannot be set to: </translation>
    </message>
    <message>
        <source>通道单位不许超过2个！</source>
        <translation>The channels may use at most 2 units!</translation>
    </message>
</context>
<context>
    <name>Criteria</name>
    <message>
        <source>未定义设备！</source>
        <translation>Instrument not defined!</translation>
    </message>
</context>
<context>
    <name>Criteria582C</name>
    <message>
        <source>读数据超时！</source>
        <translation>Reading data timed out!</translation>
    </message>
</context>
<context>
    <name>CriteriaFluke15XX</name>
    <message>
        <source>写数据失败！</source>
        <translation>Writing data failed!</translation>
    </message>
    <message>
        <source>读数据超时！</source>
        <translation>Reading data timed out!</translation>
    </message>
    <message>
        <source>探头异常！</source>
        <translation>Probe fault!</translation>
    </message>
    <message>
        <source>返回值错误！</source>
        <translation>Invalid reply!</translation>
    </message>
    <message>
        <source>温度单位不符！</source>
        <translation>The reading is in another temperature unit!</translation>
    </message>
</context>
<context>
    <name>CriteriaOrvel3950</name>
    <message>
        <source>3950通讯失败！</source>
        <translation>3950 communication failed!</translation>
    </message>
</context>
<context>
    <name>DatabaseBackup</name>
    <message>
        <source>备份文件%1所在的磁盘不能保持文件的权限（它显示为%2）：本电脑的其他用户也可以读取该文件。备份是加密的，它的密钥不在备份中，仍只保存在工作目录里。</source>
        <translation>The disk of the backup file %1 cannot keep file permissions (it shows %2): other users of this PC can read the file too. The backup is encrypted; its key is not in the backup and stays only in the working folder.</translation>
    </message>
    <message>
        <source>备份目录%1在检查期间被换成了另一个目录。</source>
        <translation>The backup folder %1 was replaced by another folder while it was checked.</translation>
    </message>
    <message>
        <source>数据库文件%1现在指向%2，不是程序正在使用的数据库，未备份。</source>
        <translation>The database file %1 now leads to %2, which is not the database the program has open; nothing was backed up.</translation>
    </message>
    <message>
        <source>无法确认%1是程序正在使用的数据库：%2</source>
        <translation>Cannot tell whether %1 is the database the program has open: %2</translation>
    </message>
    <message>
        <source>备份文件%1读回的内容与数据库不同。</source>
        <translation>What was read back from the backup file %1 differs from the database.</translation>
    </message>
    <message>
        <source>备份文件%1无法读回：%2</source>
        <translation>The backup file %1 cannot be read back: %2</translation>
    </message>
    <message>
        <source>临时文件%1在写入期间被替换，未保存。</source>
        <translation>The temporary file %1 was replaced while it was being written; nothing was saved.</translation>
    </message>
    <message>
        <source>备份文件%1已存在。</source>
        <translation>The backup file %1 exists already.</translation>
    </message>
    <message>
        <source>数据库文件%1正在写入（%2存在）。</source>
        <translation>The database file %1 is being written (%2 exists).</translation>
    </message>
    <message>
        <source>数据库文件%1无法读取：%2</source>
        <translation>The database file %1 could not be read: %2</translation>
    </message>
    <message>
        <source>备份文件%1无法写入：%2</source>
        <translation>The backup file %1 could not be written: %2</translation>
    </message>
</context>
<context>
    <name>DialogImage</name>
    <message>
        <source>布点图添加</source>
        <translation>Add layout</translation>
    </message>
    <message>
        <source>布点图名称</source>
        <translation>Layout name</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>名称不许为空!</source>
        <translation>The name must not be empty!</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>保存成功!</source>
        <translation>Saved successfully!</translation>
    </message>
    <message>
        <source>名称重复，添加失败!</source>
        <translation>The name exists already; adding failed!</translation>
    </message>
</context>
<context>
    <name>Field</name>
    <message>
        <source>读设备标识超时！</source>
        <translation>Reading the instrument ID timed out!</translation>
    </message>
    <message>
        <source>读恒温温度超时！</source>
        <translation>Reading the set point timed out!</translation>
    </message>
    <message>
        <source>读实时温度超时！</source>
        <translation>Reading the actual temperature timed out!</translation>
    </message>
    <message>
        <source>读稳定状态数据超时！</source>
        <translation>Reading the stability status timed out!</translation>
    </message>
    <message>
        <source>写数据失败！</source>
        <translation>Writing data failed!</translation>
    </message>
    <message>
        <source>读数据超时！</source>
        <translation>Reading data timed out!</translation>
    </message>
    <message>
        <source>返回值错误！</source>
        <translation>Invalid reply!</translation>
    </message>
    <message>
        <source>设定温度未被确认！</source>
        <translation>The set point was not confirmed!</translation>
    </message>
</context>
<context>
    <name>FieldRmhbDry</name>
    <message>
        <source>读设备标识超时！</source>
        <translation>Reading the instrument ID timed out!</translation>
    </message>
    <message>
        <source>设置设备温度单位失败！</source>
        <translation>Setting the temperature unit failed!</translation>
    </message>
    <message>
        <source>读恒温温度超时！</source>
        <translation>Reading the set point timed out!</translation>
    </message>
    <message>
        <source>设置稳定失败！</source>
        <translation>Switching the temperature control failed!</translation>
    </message>
    <message>
        <source>读实时温度超时！</source>
        <translation>Reading the actual temperature timed out!</translation>
    </message>
    <message>
        <source>获取稳定状态失败！</source>
        <translation>Reading the stability status failed!</translation>
    </message>
</context>
<context>
    <name>FirstRun</name>
    <message>
        <source>首次启动</source>
        <translation>First start</translation>
    </message>
    <message>
        <source>密码：</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>请输入密码</source>
        <translation>Enter the password</translation>
    </message>
    <message>
        <source>确认密码：</source>
        <translation>Confirm:</translation>
    </message>
    <message>
        <source>请再次输入密码</source>
        <translation>Enter the password again</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>密码不能为空，首尾不能有空格，最多10个字符！</source>
        <translation>The password must not be empty, must not begin or end with a blank and has at most 10 characters!</translation>
    </message>
    <message>
        <source>两次输入的密码不一致！</source>
        <translation>The two passwords differ!</translation>
    </message>
    <message>
        <source>数据库为新建，请设置默认用户Admin的密码和密保问题：</source>
        <translation>The database is new. Set the password of the default user Admin and a security question:</translation>
    </message>
    <message>
        <source>问题：</source>
        <translation>Question:</translation>
    </message>
    <message>
        <source>答案：</source>
        <translation>Answer:</translation>
    </message>
    <message>
        <source>忘记密码时用于找回</source>
        <translation>Used to recover a forgotten password</translation>
    </message>
    <message>
        <source>你的小学老师名字是？</source>
        <translation>What was your primary school teacher&apos;s name?</translation>
    </message>
    <message>
        <source>你最喜欢的颜色是？</source>
        <translation>What is your favourite colour?</translation>
    </message>
    <message>
        <source>你的家乡是哪里？</source>
        <translation>Where is your home town?</translation>
    </message>
    <message>
        <source>请输入密保问题的答案！</source>
        <translation>Please enter the answer to the security question!</translation>
    </message>
</context>
<context>
    <name>Fluke1586ACapabilities</name>
    <message>
        <source>通道未设置！</source>
        <translation>No channels set!</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channel </translation>
    </message>
    <message>
        <source>类型错误！</source>
        <translation>: wrong type!</translation>
    </message>
    <message>
        <source>量程错误！</source>
        <translation>: wrong range!</translation>
    </message>
    <message>
        <source>接线线制错误！</source>
        <translation>: wrong wiring!</translation>
    </message>
    <message>
        <source>已被占用！</source>
        <translation> is already in use!</translation>
    </message>
    <message>
        <source>不能被设置为</source>
        <translation> cannot be set to </translation>
    </message>
    <message>
        <source>单位不许超过2个！</source>
        <translation>At most 2 units are allowed!</translation>
    </message>
    <message>
        <source>不能同时设置两个温度单位！</source>
        <translation>Only one temperature unit may be used!</translation>
    </message>
</context>
<context>
    <name>HMQR5800</name>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>打开数据库失败！</source>
        <translation>Cannot open the database!</translation>
    </message>
    <message>
        <source>用户退出</source>
        <translation>User exit</translation>
    </message>
    <message>
        <source>用户退出软件:</source>
        <translation>User left the program:</translation>
    </message>
    <message>
        <source>HMQR5800 开发组 版权所有 </source>
        <translation>© HMQR5800 team </translation>
    </message>
    <message>
        <source>当前用户为：</source>
        <translation>Current user: </translation>
    </message>
    <message>
        <source>系统设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>数据库备份失败：路径不存在</source>
        <translation>Database backup failed: folder does not exist</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>确认退出程序？</source>
        <translation>Exit the program?</translation>
    </message>
    <message>
        <source>通道参数</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>采集设备</source>
        <translation>Acquisition</translation>
    </message>
    <message>
        <source>温场设备</source>
        <translation>Temp. source</translation>
    </message>
    <message>
        <source>温度标准</source>
        <translation>Reference</translation>
    </message>
    <message>
        <source>验证设备</source>
        <translation>Validated equipment</translation>
    </message>
    <message>
        <source>用户添加</source>
        <translation>Add user</translation>
    </message>
    <message>
        <source>用户查询</source>
        <translation>User list</translation>
    </message>
    <message>
        <source>查看审计日志</source>
        <translation>View audit log</translation>
    </message>
    <message>
        <source>布点图</source>
        <translation>Layout</translation>
    </message>
    <message>
        <source>验证报告</source>
        <translation>Validation report</translation>
    </message>
    <message>
        <source>验前报告</source>
        <translation>Pre-calibration report</translation>
    </message>
    <message>
        <source>验后报告</source>
        <translation>Post-calibration report</translation>
    </message>
    <message>
        <source>当前用户没有权限使用该功能！</source>
        <translation>The current user has no right to use this function!</translation>
    </message>
    <message>
        <source>请选择采集设备！</source>
        <translation>Please choose an acquisition instrument!</translation>
    </message>
    <message>
        <source>请选择温场设备！</source>
        <translation>Please choose a temperature source!</translation>
    </message>
    <message>
        <source>请选择温度标准！</source>
        <translation>Please choose a reference thermometer!</translation>
    </message>
    <message>
        <source>报告管理</source>
        <translation>Reports</translation>
    </message>
    <message>
        <source>查看验证报告</source>
        <translation>View validation report</translation>
    </message>
    <message>
        <source>查看验前报告</source>
        <translation>View pre-calibration report</translation>
    </message>
    <message>
        <source>查看验后报告</source>
        <translation>View post-calibration report</translation>
    </message>
    <message>
        <source>请先选择需要修改的用户!</source>
        <translation>Please choose the user to modify first!</translation>
    </message>
    <message>
        <source>请先选择需要删除的用户!</source>
        <translation>Please choose the users to delete first!</translation>
    </message>
    <message>
        <source>请先选择需要下载的日志!</source>
        <translation>Please choose the log to download first!</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>帮助文件不存在：</source>
        <translation>The help file does not exist: </translation>
    </message>
    <message>
        <source>没有可以打开帮助文件的程序：</source>
        <translation>No program can open the help file: </translation>
    </message>
    <message>
        <source>导入</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>脱机</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>在线</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>数据库备份失败：%1</source>
        <translation>Database backup failed: %1</translation>
    </message>
</context>
<context>
    <name>HMQR5800Class</name>
    <message>
        <source>OVHM Temp</source>
        <translation>OVHM Temp</translation>
    </message>
    <message>
        <source>系统设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>设备管理</source>
        <translation>Devices</translation>
    </message>
    <message>
        <source>通道参数</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>采集设备</source>
        <translation>Acquisition</translation>
    </message>
    <message>
        <source>温场设备</source>
        <translation>Temp. source</translation>
    </message>
    <message>
        <source>温度标准</source>
        <translation>Reference</translation>
    </message>
    <message>
        <source>验证设备</source>
        <translation>Validated equipment</translation>
    </message>
    <message>
        <source>数据验证</source>
        <translation>Validation</translation>
    </message>
    <message>
        <source>布点图</source>
        <translation>Layout</translation>
    </message>
    <message>
        <source>数据校准</source>
        <translation>Calibration</translation>
    </message>
    <message>
        <source>验前校准</source>
        <translation>Pre-calibration</translation>
    </message>
    <message>
        <source>验后校准</source>
        <translation>Post-calibration</translation>
    </message>
    <message>
        <source>报告管理</source>
        <translation>Reports</translation>
    </message>
    <message>
        <source>验证报告</source>
        <translation>Validation report</translation>
    </message>
    <message>
        <source>验前校准报告</source>
        <translation>Pre-calibration report</translation>
    </message>
    <message>
        <source>验后校准报告</source>
        <translation>Post-calibration report</translation>
    </message>
    <message>
        <source>用户管理</source>
        <translation>User management</translation>
    </message>
    <message>
        <source>用户添加</source>
        <translation>Add user</translation>
    </message>
    <message>
        <source>用户查询</source>
        <translation>User list</translation>
    </message>
    <message>
        <source>用户修改</source>
        <translation>Modify user</translation>
    </message>
    <message>
        <source>用户删除</source>
        <translation>Delete user</translation>
    </message>
    <message>
        <source>审计管理</source>
        <translation>Audit</translation>
    </message>
    <message>
        <source>查看审计日志</source>
        <translation>View audit log</translation>
    </message>
    <message>
        <source>下载审计日志</source>
        <translation>Download audit log</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>帮助文档</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>联系我们</source>
        <translation>Contact</translation>
    </message>
    <message>
        <source>关于软件</source>
        <translation>About</translation>
    </message>
</context>
<context>
    <name>Layout</name>
    <message>
        <source>选取布点图：</source>
        <translation>Layouts:</translation>
    </message>
    <message>
        <source>布点图名称：</source>
        <translation>Layout name:</translation>
    </message>
    <message>
        <source>新建</source>
        <translation>New</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>布点图名称</source>
        <translation>Layout name</translation>
    </message>
    <message>
        <source>布点图管理</source>
        <translation>Layouts</translation>
    </message>
    <message>
        <source>查看布点图：</source>
        <translation>Viewed layout: </translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>请先选择需要删除的文件!</source>
        <translation>Choose the file to delete first!</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>是否删除?</source>
        <translation>: delete?</translation>
    </message>
    <message>
        <source>删除数据失败!</source>
        <translation>Deleting the data failed!</translation>
    </message>
    <message>
        <source>删除布点图：</source>
        <translation>Deleted layout: </translation>
    </message>
</context>
<context>
    <name>LayoutAdd</name>
    <message>
        <source>布点图添加</source>
        <translation>Add layout</translation>
    </message>
    <message>
        <source>布点图名称：</source>
        <translation>Layout name:</translation>
    </message>
    <message>
        <source>导入</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>设备形状：</source>
        <translation>Shape:</translation>
    </message>
    <message>
        <source>分层数：</source>
        <translation>Layers:</translation>
    </message>
    <message>
        <source>第1层</source>
        <translation>Layer 1</translation>
    </message>
    <message>
        <source>第2层</source>
        <translation>Layer 2</translation>
    </message>
    <message>
        <source>第3层</source>
        <translation>Layer 3</translation>
    </message>
    <message>
        <source>第4层</source>
        <translation>Layer 4</translation>
    </message>
    <message>
        <source>第5层</source>
        <translation>Layer 5</translation>
    </message>
    <message>
        <source>第6层</source>
        <translation>Layer 6</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>正方体</source>
        <translation>Box</translation>
    </message>
    <message>
        <source>圆柱体</source>
        <translation>Cylinder</translation>
    </message>
    <message>
        <source>空</source>
        <translation>None</translation>
    </message>
    <message>
        <source>布点图管理</source>
        <translation>Layouts</translation>
    </message>
    <message>
        <source>添加布点图：</source>
        <translation>Added layout: </translation>
    </message>
    <message>
        <source>名称不许为空!</source>
        <translation>The name must not be empty!</translation>
    </message>
    <message>
        <source>布点图生成失败！</source>
        <translation>The layout picture could not be made!</translation>
    </message>
    <message>
        <source>名称重复，添加失败!</source>
        <translation>The name exists already; adding failed!</translation>
    </message>
    <message>
        <source>保存成功!</source>
        <translation>Saved successfully!</translation>
    </message>
    <message>
        <source>打开图片</source>
        <translation>Open picture</translation>
    </message>
    <message>
        <source>打开图片失败！</source>
        <translation>The picture could not be opened!</translation>
    </message>
    <message>
        <source>三维视图不可用：%1</source>
        <translation>3D view not available: %1</translation>
    </message>
    <message>
        <source>图片过大（%1 × %2 像素）：宽和高不能超过%3像素，总像素不能超过%4万，请缩小后再导入！</source>
        <translation>The picture is too large (%1 × %2 pixels): width and height may not exceed %3 pixels and the total %4 × 10,000 pixels. Please reduce it and import again!</translation>
    </message>
    <message>
        <source>添加失败!</source>
        <translation>Adding failed!</translation>
    </message>
</context>
<context>
    <name>LayoutPlane</name>
    <message>
        <source>布点图添加</source>
        <translation>Add layout</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>标签</source>
        <translation>Label</translation>
    </message>
    <message>
        <source>请输入通道标签：</source>
        <translation>Channel label:</translation>
    </message>
</context>
<context>
    <name>LoggedRunStore</name>
    <message>
        <source>未检测到通道！</source>
        <translation>No channels detected!</translation>
    </message>
    <message>
        <source>采集数据不匹配，未能保存数据！</source>
        <translation>The logged data do not match; nothing was saved!</translation>
    </message>
    <message>
        <source>采集数据保存失败！</source>
        <translation>Failed to save the acquired data!</translation>
    </message>
    <message>
        <source>数据保存失败！</source>
        <translation>Cannot store the data!</translation>
    </message>
    <message>
        <source>采集数据不匹配，未能保存数据！
设备%1的日志中没有可读的记录。</source>
        <translation>The logged data do not match; nothing was saved!
The log of instrument %1 holds no readable records.</translation>
    </message>
    <message>
        <source>采集数据不匹配，未能保存数据！
所选时间段%1至%2内没有记录数据，设备%3的日志记录的是%4至%5。请按日志的时间重新选择开始和结束时间。</source>
        <translation>The logged data do not match; nothing was saved!
The chosen span %1 to %2 holds no logged data; the log of instrument %3 covers %4 to %5. Choose a start and end time within the log&apos;s times.</translation>
    </message>
    <message>
        <source>文件“%1”中时间为%2的一行有读数“%3”，不是有效数值，未能导入！</source>
        <translation>The row of %2 in file &quot;%1&quot; holds the reading &quot;%3&quot;, which is not a valid number: nothing was imported!</translation>
    </message>
    <message>
        <source>文件“%1”第%2行超过%3个字符，不是仪器的记录文件，未能导入！</source>
        <translation>Line %2 of file &quot;%1&quot; is longer than %3 characters: this is not an instrument log, nothing was imported!</translation>
    </message>
    <message>
        <source>校验位不符，该行被改动过或已损坏</source>
        <translation>its check digits do not match: the line was altered or is damaged</translation>
    </message>
    <message>
        <source>格式不对，不是仪器记录的一行</source>
        <translation>it is not in the form of a line the instrument writes</translation>
    </message>
    <message>
        <source>读数“%1”不是数值</source>
        <translation>the reading &quot;%1&quot; is not a number</translation>
    </message>
    <message>
        <source>文件“%1”第%2行（%3）被拒绝：%4。</source>
        <translation>Line %2 (%3) of file &quot;%1&quot; was refused: %4.</translation>
    </message>
    <message>
        <source>文件“%1”第%2行被拒绝：%3。</source>
        <translation>Line %2 of file &quot;%1&quot; was refused: %3.</translation>
    </message>
</context>
<context>
    <name>Login</name>
    <message>
        <source>用户登录</source>
        <translation>User login</translation>
    </message>
    <message>
        <source>用户登录:</source>
        <translation>User login:</translation>
    </message>
    <message>
        <source>用户名：</source>
        <translation>User name:</translation>
    </message>
    <message>
        <source>密码：</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>请输入密码</source>
        <translation>Enter the password</translation>
    </message>
    <message>
        <source>忘记密码</source>
        <translation>Forgot password</translation>
    </message>
    <message>
        <source>登录</source>
        <translation>Log in</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>请输入用户名!</source>
        <translation>Please enter the user name!</translation>
    </message>
    <message>
        <source>请输入密码!</source>
        <translation>Please enter the password!</translation>
    </message>
    <message>
        <source>用户名错误!</source>
        <translation>Wrong user name!</translation>
    </message>
    <message>
        <source>请更新用户有效期,用户当前有效期为：</source>
        <translation>Please renew the user&apos;s validity; it ends on: </translation>
    </message>
    <message>
        <source>密码已过期，请及时更新!</source>
        <translation>The password has expired; please change it!</translation>
    </message>
    <message>
        <source>密码3次错误锁定用户：</source>
        <translation>Locked after 3 wrong passwords: </translation>
    </message>
    <message>
        <source>密码错误,连续3次密码错误用户将会锁定!</source>
        <translation>Wrong password. Three wrong passwords in a row lock the user!</translation>
    </message>
    <message>
        <source>该用户没有设置密保问题，请联系管理员!</source>
        <translation>This user has no security question; please ask an administrator!</translation>
    </message>
    <message>
        <source>答案错误!</source>
        <translation>Wrong answer!</translation>
    </message>
    <message>
        <source>请输入新密码：</source>
        <translation>New password:</translation>
    </message>
    <message>
        <source>请再次输入新密码：</source>
        <translation>New password again:</translation>
    </message>
    <message>
        <source>密码不能为空，首尾不能有空格，最多10个字符！</source>
        <translation>The password must not be empty, must not begin or end with a blank and has at most 10 characters!</translation>
    </message>
    <message>
        <source>两次输入的密码不一致！</source>
        <translation>The two passwords differ!</translation>
    </message>
    <message>
        <source>修改数据失败!</source>
        <translation>Cannot change the data!</translation>
    </message>
    <message>
        <source>用户管理</source>
        <translation>User management</translation>
    </message>
    <message>
        <source>修改用户密码</source>
        <translation>Changed the user&apos;s password</translation>
    </message>
    <message>
        <source>密码修改成功!</source>
        <translation>The password was changed!</translation>
    </message>
    <message>
        <source>密保答案3次错误锁定用户：</source>
        <translation>User locked after 3 wrong security answers: </translation>
    </message>
</context>
<context>
    <name>LoginUser</name>
    <message>
        <source>用户验证</source>
        <translation>User check</translation>
    </message>
    <message>
        <source>请输入用户密码：</source>
        <translation>Enter the user&apos;s password:</translation>
    </message>
    <message>
        <source>请输入密码</source>
        <translation>Enter the password</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>请输入密码：</source>
        <translation>, enter your password:</translation>
    </message>
    <message>
        <source>用户退出</source>
        <translation>User exit</translation>
    </message>
    <message>
        <source>用户验证密码错误退出软件</source>
        <translation>Program ended after wrong passwords in the user check</translation>
    </message>
    <message>
        <source>密码错误,再输错</source>
        <translation>Wrong password. </translation>
    </message>
    <message>
        <source>次软件将会退出!</source>
        <translation> more wrong entries end the program!</translation>
    </message>
    <message>
        <source>退出程序</source>
        <translation>Exit program</translation>
    </message>
    <message>
        <source>确认退出程序</source>
        <translation>Exit the program?</translation>
    </message>
    <message>
        <source>锁屏验证退出软件</source>
        <translation>Program ended from the lock screen</translation>
    </message>
    <message>
        <source>请输入正确密码再退出!</source>
        <translation>Please enter the right password to leave!</translation>
    </message>
    <message>
        <source>用户名错误!</source>
        <translation>Wrong user name!</translation>
    </message>
    <message>
        <source>用户登录</source>
        <translation>User login</translation>
    </message>
</context>
<context>
    <name>Message</name>
    <message>
        <source>联系我们</source>
        <translation>Contact</translation>
    </message>
    <message>
        <source>HMQR5800 开发组</source>
        <translation>HMQR5800 team</translation>
    </message>
    <message>
        <source>服务电话：请见随机文件</source>
        <translation>Service telephone: see the delivery papers</translation>
    </message>
    <message>
        <source>在线服务：请见随机文件</source>
        <translation>Online service: see the delivery papers</translation>
    </message>
    <message>
        <source>地址：请见随机文件</source>
        <translation>Address: see the delivery papers</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>ParametersChannel</name>
    <message>
        <source>通道配置</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>批量设置</source>
        <translation>Assign project</translation>
    </message>
    <message>
        <source>下一步</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>是否启用</source>
        <translation>Use</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Instrument</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>项目</source>
        <translation>Project </translation>
    </message>
    <message>
        <source>取消全选</source>
        <translation>Deselect all</translation>
    </message>
    <message>
        <source>请先选择通道！</source>
        <translation>Please select channels first!</translation>
    </message>
    <message>
        <source>请选择项目：</source>
        <translation>Choose the project:</translation>
    </message>
    <message>
        <source>未选择通道！</source>
        <translation>No channel chosen!</translation>
    </message>
    <message>
        <source>:未选择通道！</source>
        <translation>: no channel chosen!</translation>
    </message>
    <message>
        <source>:通道单位最多为两类！</source>
        <translation>: the channels may use at most two units!</translation>
    </message>
    <message>
        <source>数据验证</source>
        <translation>Validation</translation>
    </message>
    <message>
        <source>新建数据验证项目：</source>
        <translation>New validation project: </translation>
    </message>
    <message>
        <source>选择灭菌方式为：</source>
        <translation>Sterilisation type chosen: </translation>
    </message>
    <message>
        <source>校准源%1中该设备的通道都不合格，没有可以选择的通道。请返回上一步，为该设备选择其他校准源，或选择“空”（不使用校准修正）。</source>
        <translation>Every channel of this instrument failed calibration source %1, so no channel can be chosen. Go back one step and choose another calibration source for the instrument, or “空” (no calibration corrections).</translation>
    </message>
</context>
<context>
    <name>ParametersChart</name>
    <message>
        <source>实时数据</source>
        <translation>Live data</translation>
    </message>
    <message>
        <source>趋势图</source>
        <translation>Trend chart</translation>
    </message>
    <message>
        <source>采集时间</source>
        <translation>Time</translation>
    </message>
</context>
<context>
    <name>ParametersDisconnection</name>
    <message>
        <source>离线下载</source>
        <translation>Offline download</translation>
    </message>
    <message>
        <source>查询</source>
        <translation>Query</translation>
    </message>
    <message>
        <source>下载数据</source>
        <translation>Download data</translation>
    </message>
    <message>
        <source>保存数据</source>
        <translation>Save data</translation>
    </message>
    <message>
        <source>文件名称</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>获取成功！</source>
        <translation>Query succeeded!</translation>
    </message>
    <message>
        <source>设备连接失败,请重试！</source>
        <translation>Failed to connect to the instrument, please retry!</translation>
    </message>
    <message>
        <source>获取文件名失败,请重试！</source>
        <translation>Failed to get the file names, please retry!</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>文件下载中，请稍等...</source>
        <translation>Downloading files, please wait...</translation>
    </message>
    <message>
        <source>设备下载完成！</source>
        <translation>Download from the instruments finished!</translation>
    </message>
    <message>
        <source>请先选中文件！</source>
        <translation>Please select a file first!</translation>
    </message>
    <message>
        <source>写文件失败，请重试！</source>
        <translation>Failed to write the file, please retry!</translation>
    </message>
    <message>
        <source>下载失败，请重试！</source>
        <translation>Download failed, please retry!</translation>
    </message>
    <message>
        <source>数据验证</source>
        <translation>Validation</translation>
    </message>
    <message>
        <source>脱机导入验证数据：</source>
        <translation>Offline verification data imported: </translation>
    </message>
    <message>
        <source>取消下载</source>
        <translation>Cancel download</translation>
    </message>
    <message>
        <source>正在取消下载...</source>
        <translation>Cancelling the download...</translation>
    </message>
    <message>
        <source>下载的文件超过%1 MB，已停止下载并删除该文件！</source>
        <translation>The downloaded file exceeded %1 MB; the download was stopped and the file deleted!</translation>
    </message>
    <message>
        <source>下载已取消，未完成的文件已删除！</source>
        <translation>Download cancelled; the unfinished file was deleted!</translation>
    </message>
</context>
<context>
    <name>ParametersImport</name>
    <message>
        <source>数据导入</source>
        <translation>Data import</translation>
    </message>
    <message>
        <source>文件名：</source>
        <translation>File name:</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Choose</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>选择文件</source>
        <translation>Choose file</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>数据验证</source>
        <translation>Validation</translation>
    </message>
    <message>
        <source>文件导入验证数据：</source>
        <translation>Verification data imported from files: </translation>
    </message>
    <message>
        <source>数据保存成功！</source>
        <translation>Data saved!</translation>
    </message>
</context>
<context>
    <name>ParametersMode</name>
    <message>
        <source>验证参数</source>
        <translation>Run parameters</translation>
    </message>
    <message>
        <source>验证方式：</source>
        <translation>Mode:</translation>
    </message>
    <message>
        <source>项目个数：</source>
        <translation>Projects:</translation>
    </message>
    <message>
        <source>采集器个数：</source>
        <translation>Collectors:</translation>
    </message>
    <message>
        <source>项目信息1：</source>
        <translation>Project 1:</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>项目信息2：</source>
        <translation>Project 2:</translation>
    </message>
    <message>
        <source>项目信息3：</source>
        <translation>Project 3:</translation>
    </message>
    <message>
        <source>采集器1：</source>
        <translation>Collector 1:</translation>
    </message>
    <message>
        <source>校准源1：</source>
        <translation>Calibration 1:</translation>
    </message>
    <message>
        <source>采集器2：</source>
        <translation>Collector 2:</translation>
    </message>
    <message>
        <source>校准源2：</source>
        <translation>Calibration 2:</translation>
    </message>
    <message>
        <source>采集器3：</source>
        <translation>Collector 3:</translation>
    </message>
    <message>
        <source>校准源3：</source>
        <translation>Calibration 3:</translation>
    </message>
    <message>
        <source>采集器4：</source>
        <translation>Collector 4:</translation>
    </message>
    <message>
        <source>校准源4：</source>
        <translation>Calibration 4:</translation>
    </message>
    <message>
        <source>采集开始时间：</source>
        <translation>Start:</translation>
    </message>
    <message>
        <source>采集结束时间：</source>
        <translation>End:</translation>
    </message>
    <message>
        <source>下一步</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>在线</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>脱机</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>导入</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>开始采集时间大于结束采集时间！</source>
        <translation>The start of acquisition is not before its end!</translation>
    </message>
    <message>
        <source>未选择采集器！</source>
        <translation>No collector chosen!</translation>
    </message>
    <message>
        <source>采集器不能相同！</source>
        <translation>The collectors must differ!</translation>
    </message>
    <message>
        <source>当前设备不支持脱机采集！</source>
        <translation>This instrument cannot log offline!</translation>
    </message>
    <message>
        <source>多设备采集只能选择同一型号设备！</source>
        <translation>Several collectors must be of one model!</translation>
    </message>
    <message>
        <source>项目信息未设置！</source>
        <translation>Project settings missing!</translation>
    </message>
    <message>
        <source>项目名称相同！</source>
        <translation>Two projects have the same name!</translation>
    </message>
    <message>
        <source>验证设备相同！</source>
        <translation>Two projects use the same equipment!</translation>
    </message>
    <message>
        <source>采集器%1的通道配置不存在！</source>
        <translation>The channel configuration of collector %1 no longer exists!</translation>
    </message>
    <message>
        <source>未选择校准源，将保存原始数据！</source>
        <translation>No calibration chosen: the raw readings will be stored!</translation>
    </message>
    <message>
        <source>校准设备参数将以第一台设备为准！</source>
        <translation>The first instrument&apos;s settings apply to all!</translation>
    </message>
</context>
<context>
    <name>ParametersOnLine</name>
    <message>
        <source>数据验证</source>
        <translation>Validation</translation>
    </message>
    <message>
        <source>消息：</source>
        <translation>Message:</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>项目</source>
        <translation>Project </translation>
    </message>
    <message>
        <source>结果</source>
        <translation> results</translation>
    </message>
    <message>
        <source>统计</source>
        <translation> statistics</translation>
    </message>
    <message>
        <source>设备设置成功！</source>
        <translation>Instruments set up!</translation>
    </message>
    <message>
        <source>设备连接失败,请退出重试！</source>
        <translation>Cannot connect the instrument; close and try again!</translation>
    </message>
    <message>
        <source>通道设置失败,请退出重试!</source>
        <translation>Cannot set the channels; close and try again!</translation>
    </message>
    <message>
        <source>获取通道数据失败,请退出重试!</source>
        <translation>Cannot read the channels; close and try again!</translation>
    </message>
    <message>
        <source>设置通道偏差失败!</source>
        <translation>Cannot set the channel offsets!</translation>
    </message>
    <message>
        <source>结束</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>通道验证失败，请退出！</source>
        <translation>Channel check failed; please close!</translation>
    </message>
    <message>
        <source>数据保存失败！</source>
        <translation>Cannot store the data!</translation>
    </message>
    <message>
        <source>在线数据验证开始：</source>
        <translation>Online validation started: </translation>
    </message>
    <message>
        <source>在线验证数据获取失败：</source>
        <translation>Online validation discarded: </translation>
    </message>
    <message>
        <source>是否保存采集数据？</source>
        <translation>Keep the acquired data?</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Keep</translation>
    </message>
    <message>
        <source>不保存</source>
        <translation>Discard</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>提前终止采集。</source>
        <translation>Acquisition stopped early.</translation>
    </message>
    <message>
        <source>在线数据验证手动终止</source>
        <translation>Online validation stopped by the user</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>是否终止项目？</source>
        <translation>End the run?</translation>
    </message>
    <message>
        <source>终止</source>
        <translation>End</translation>
    </message>
    <message>
        <source>正在采集中，请先结束！</source>
        <translation>Acquisition is running; end it first!</translation>
    </message>
    <message>
        <source>采样数据个数错误：</source>
        <translation>Sample of the wrong size: </translation>
    </message>
    <message>
        <source>采样数据保存失败：</source>
        <translation>Sample not stored: </translation>
    </message>
    <message>
        <source>采集中...</source>
        <translation>Acquiring...</translation>
    </message>
    <message>
        <source>在线数据验证终止：</source>
        <translation>Online verification ended: </translation>
    </message>
    <message>
        <source>通讯中断，正在重新连接...</source>
        <translation>Connection lost, reconnecting...</translation>
    </message>
    <message>
        <source>通讯中断，等待继续...</source>
        <translation>Connection lost, press Continue</translation>
    </message>
    <message>
        <source>通道开路或超量程：</source>
        <translation>Open probe or over range: </translation>
    </message>
    <message>
        <source>，共%1个</source>
        <translation>, %1 in all</translation>
    </message>
    <message>
        <source>采样数据无法保存（磁盘已满或数据库不可写）！采集继续进行，请尽快释放磁盘空间；未保存的采样在采集结束时列出。</source>
        <translation>Samples cannot be stored (disk full or database not writable)! Acquisition goes on; free disk space as soon as possible. The samples not stored are listed at the end of the run.</translation>
    </message>
    <message>
        <source>%1 至 %2 未采集到数据，缺%3个采样</source>
        <translation>%1 to %2: no data acquired, %3 samples missing</translation>
    </message>
    <message>
        <source>%1个采样未能保存</source>
        <translation>%1 samples could not be stored</translation>
    </message>
    <message>
        <source>采集数据不完整：</source>
        <translation>Acquired data incomplete: </translation>
    </message>
    <message>
        <source>本次采集数据不完整：</source>
        <translation>The data of this run are incomplete:</translation>
    </message>
    <message>
        <source>在线验证数据删除失败：</source>
        <translation>Online validation could not be discarded: </translation>
    </message>
    <message>
        <source>采集数据删除失败，数据已保留！</source>
        <translation>The acquired data could not be deleted; they have been kept!</translation>
    </message>
    <message>
        <source>在线数据验证因退出程序终止</source>
        <translation>Online validation ended because the program was left</translation>
    </message>
</context>
<context>
    <name>RunAcquisition</name>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>采集期间系统时钟被调快%1秒，采样时间仍按采集开始时间加采样间隔计：%2</source>
        <translation>The system clock was set ahead by %1 s during acquisition; sample times still count whole sample intervals from the start: %2</translation>
    </message>
    <message>
        <source>采集期间系统时钟被调慢%1秒，采样时间仍按采集开始时间加采样间隔计：%2</source>
        <translation>The system clock was set back by %1 s during acquisition; sample times still count whole sample intervals from the start: %2</translation>
    </message>
    <message>
        <source>写通道数据失败!</source>
        <translation>Cannot trigger the channels!</translation>
    </message>
    <message>
        <source>获取通道数据失败!</source>
        <translation>Cannot read the channels!</translation>
    </message>
    <message>
        <source>通讯异常，请关闭设备重试！</source>
        <translation>Communication failed; switch the instrument off and on and retry!</translation>
    </message>
    <message>
        <source>开始等待中...</source>
        <translation>Waiting for the start...</translation>
    </message>
    <message>
        <source>采集中...</source>
        <translation>Acquiring...</translation>
    </message>
    <message>
        <source>采集结束</source>
        <translation>Acquisition ended</translation>
    </message>
    <message>
        <source>采集结束。</source>
        <translation>Acquisition ended.</translation>
    </message>
    <message>
        <source>获取触发次数失败!</source>
        <translation>Cannot read the scan count!</translation>
    </message>
    <message>
        <source>设备异常停止采集!</source>
        <translation>The instrument stopped scanning!</translation>
    </message>
    <message>
        <source>通讯异常，请关机重试！</source>
        <translation>Communication failed; switch off and retry!</translation>
    </message>
    <message>
        <source>触发方式设置失败!</source>
        <translation>Cannot set the logging!</translation>
    </message>
    <message>
        <source>触发设置失败!</source>
        <translation>Cannot set the trigger!</translation>
    </message>
    <message>
        <source>开始扫描失败!</source>
        <translation>Cannot start scanning!</translation>
    </message>
    <message>
        <source>仪器可能正在扫描，请在仪器上停止扫描。</source>
        <translation> The instrument may be scanning: stop its scan on the instrument.</translation>
    </message>
</context>
<context>
    <name>ParametersSet</name>
    <message>
        <source>项目参数</source>
        <translation>Project settings</translation>
    </message>
    <message>
        <source>项目名称：</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>项目备注：</source>
        <translation>Remark:</translation>
    </message>
    <message>
        <source>验证设备：</source>
        <translation>Equipment:</translation>
    </message>
    <message>
        <source>灭菌类型：</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>计算方式：</source>
        <translation>F from:</translation>
    </message>
    <message>
        <source>布点图：</source>
        <translation>Layout:</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>项目名称超长！</source>
        <translation>The project name is too long!</translation>
    </message>
    <message>
        <source>未设置验证设备信息！</source>
        <translation>No validated equipment registered!</translation>
    </message>
    <message>
        <source>项目名称不符合规则！</source>
        <translation>The project name is not allowed!</translation>
    </message>
    <message>
        <source>项目名称已存在！</source>
        <translation>The project name exists already!</translation>
    </message>
    <message>
        <source>项目名称与验前项目名称重复！</source>
        <translation>A pre-calibration has this name!</translation>
    </message>
    <message>
        <source>项目名称与验后项目名称重复！</source>
        <translation>A post-calibration has this name!</translation>
    </message>
    <message>
        <source>备注数据超长！</source>
        <translation>The remark is too long!</translation>
    </message>
    <message>
        <source>T0、Z值和计算值必须为数字！</source>
        <translation>T0, z and the threshold must be numbers!</translation>
    </message>
    <message>
        <source>Z值必须大于0！</source>
        <translation>z must be above 0!</translation>
    </message>
</context>
<context>
    <name>ParametersStatistics</name>
    <message>
        <source>统计</source>
        <translation>Statistics</translation>
    </message>
    <message>
        <source>F值</source>
        <translation>F value</translation>
    </message>
    <message>
        <source>最大值</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>最大值通道</source>
        <translation>Max channel</translation>
    </message>
    <message>
        <source>最小值</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>最小值通道</source>
        <translation>Min channel</translation>
    </message>
    <message>
        <source>平均值</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>最大-最小</source>
        <translation>Max-Min</translation>
    </message>
    <message>
        <source>最大-平均</source>
        <translation>Max-Mean</translation>
    </message>
    <message>
        <source>平均-最小</source>
        <translation>Mean-Min</translation>
    </message>
    <message>
        <source>标准差</source>
        <translation>Std dev</translation>
    </message>
    <message>
        <source>采集时间</source>
        <translation>Time</translation>
    </message>
</context>
<context>
    <name>ParametersTemp</name>
    <message>
        <source>通道确认</source>
        <translation>Channel check</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>数据</source>
        <translation>Reading</translation>
    </message>
    <message>
        <source>正常</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>不正常</source>
        <translation>Abnormal</translation>
    </message>
</context>
<context>
    <name>PdfReportFrame</name>
    <message>
        <source>打印时间：</source>
        <translation>Printed: </translation>
    </message>
    <message>
        <source>核验人:</source>
        <translation>Verified by: </translation>
    </message>
    <message>
        <source>时间:</source>
        <translation>Date: </translation>
    </message>
    <message>
        <source>审核人:</source>
        <translation>Reviewed by: </translation>
    </message>
</context>
<context>
    <name>PosterioriIndex</name>
    <message>
        <source>验后指标</source>
        <translation>Post-verification Limits</translation>
    </message>
    <message>
        <source>校准数据源：</source>
        <translation>Calibration source:</translation>
    </message>
    <message>
        <source>校准点指标：</source>
        <translation>Limits per point:</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>温度点</source>
        <translation>Point</translation>
    </message>
    <message>
        <source>探头偏差指标</source>
        <translation>Probe deviation limit</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>未找到前校准源!</source>
        <translation>No pre-verification calibration found!</translation>
    </message>
    <message>
        <source>设置参数必须大于0!</source>
        <translation>Every limit must be greater than 0!</translation>
    </message>
</context>
<context>
    <name>PriorCalibration</name>
    <message>
        <source>校准</source>
        <translation>Calibration</translation>
    </message>
    <message>
        <source>校准信息</source>
        <translation>Calibration information</translation>
    </message>
    <message>
        <source>校准点：</source>
        <translation>Calibration points:</translation>
    </message>
    <message>
        <source>当前校准点：</source>
        <translation>Current point:</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>℃</source>
        <translation>℃</translation>
    </message>
    <message>
        <source>当前温场温度：</source>
        <translation>Source temperature:</translation>
    </message>
    <message>
        <source>标准温度值：</source>
        <translation>Reference temperature:</translation>
    </message>
    <message>
        <source>标准探头稳定性：</source>
        <translation>Reference stability:</translation>
    </message>
    <message>
        <source>稳定性最差通道：</source>
        <translation>Least stable channel:</translation>
    </message>
    <message>
        <source>CH101</source>
        <translation>CH101</translation>
    </message>
    <message>
        <source>最差稳定性：</source>
        <translation>Worst stability:</translation>
    </message>
    <message>
        <source>偏差最大通道：</source>
        <translation>Largest deviation channel:</translation>
    </message>
    <message>
        <source>最大偏差值：</source>
        <translation>Largest deviation:</translation>
    </message>
    <message>
        <source>校准时间：</source>
        <translation>Calibration time:</translation>
    </message>
    <message>
        <source>min</source>
        <translation>min</translation>
    </message>
    <message>
        <source>设备状态：</source>
        <translation>Instrument state:</translation>
    </message>
    <message>
        <source>采集设备：</source>
        <translation>Acquisition:</translation>
    </message>
    <message>
        <source>正常</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>温场设备：</source>
        <translation>Source:</translation>
    </message>
    <message>
        <source>温度标准：</source>
        <translation>Reference:</translation>
    </message>
    <message>
        <source>倒计时：</source>
        <translation>Countdown:</translation>
    </message>
    <message>
        <source>S</source>
        <translation>S</translation>
    </message>
    <message>
        <source>温场稳定</source>
        <translation>Source stable</translation>
    </message>
    <message>
        <source>启动</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>进度信息</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>验后校准</source>
        <translation>Post-verification calibration</translation>
    </message>
    <message>
        <source>验前校准</source>
        <translation>Pre-verification calibration</translation>
    </message>
    <message>
        <source>创建验后校准：</source>
        <translation>Created post-verification calibration: </translation>
    </message>
    <message>
        <source>创建验前校准：</source>
        <translation>Created pre-verification calibration: </translation>
    </message>
    <message>
        <source>采集设备型号未知!</source>
        <translation>Unknown acquisition instrument model!</translation>
    </message>
    <message>
        <source>温度标准不可用!</source>
        <translation>The reference thermometer is not available!</translation>
    </message>
    <message>
        <source>项目名称:</source>
        <translation>Project name:</translation>
    </message>
    <message>
        <source>创建用户:</source>
        <translation>Created by:</translation>
    </message>
    <message>
        <source>创建时间:</source>
        <translation>Created at:</translation>
    </message>
    <message>
        <source>采集设备信息</source>
        <translation>Acquisition instrument</translation>
    </message>
    <message>
        <source>设备序号:</source>
        <translation>Number:</translation>
    </message>
    <message>
        <source>设备型号:</source>
        <translation>Model:</translation>
    </message>
    <message>
        <source>设备序列号:</source>
        <translation>Serial number:</translation>
    </message>
    <message>
        <source>扫描间隔:</source>
        <translation>Scan interval:</translation>
    </message>
    <message>
        <source>扫描速率:</source>
        <translation>Scan rate:</translation>
    </message>
    <message>
        <source>通讯类型:</source>
        <translation>Link type:</translation>
    </message>
    <message>
        <source>Ip或串口号:</source>
        <translation>IP or serial port:</translation>
    </message>
    <message>
        <source>端口号或波特率:</source>
        <translation>Port or baud rate:</translation>
    </message>
    <message>
        <source>温场设备信息</source>
        <translation>Temperature source</translation>
    </message>
    <message>
        <source>串口号:</source>
        <translation>Serial port:</translation>
    </message>
    <message>
        <source>波特率:</source>
        <translation>Baud rate:</translation>
    </message>
    <message>
        <source>温度标准信息</source>
        <translation>Reference thermometer</translation>
    </message>
    <message>
        <source>类型:</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>序列号:</source>
        <translation>Serial number:</translation>
    </message>
    <message>
        <source>量程:</source>
        <translation>Range:</translation>
    </message>
    <message>
        <source>接线线制:</source>
        <translation>Wiring:</translation>
    </message>
    <message>
        <source>校准指标信息</source>
        <translation>Calibration indices</translation>
    </message>
    <message>
        <source>单次探头个数:</source>
        <translation>Probes per batch:</translation>
    </message>
    <message>
        <source>校准点温度:</source>
        <translation>Calibration points:</translation>
    </message>
    <message>
        <source>采样延迟:</source>
        <translation>Sampling delay:</translation>
    </message>
    <message>
        <source>探头稳定指标:</source>
        <translation>Probe stability index:</translation>
    </message>
    <message>
        <source>标准探头稳定:</source>
        <translation>Reference stability:</translation>
    </message>
    <message>
        <source>探头偏差指标:</source>
        <translation>Probe deviation index:</translation>
    </message>
    <message>
        <source>校后偏差指标:</source>
        <translation>After-calibration limit:</translation>
    </message>
    <message>
        <source>校准时长:</source>
        <translation>Calibration time:</translation>
    </message>
    <message>
        <source>采集时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>批次</source>
        <translation>Batch</translation>
    </message>
    <message>
        <source>标准温度</source>
        <translation>Reference</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>手动终止校准</source>
        <translation>Calibration stopped by the operator</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>开始校准：</source>
        <translation>Calibration started: </translation>
    </message>
    <message>
        <source>正在校准中，请先结束！</source>
        <translation>A calibration is running, stop it first!</translation>
    </message>
    <message>
        <source>异常终止：</source>
        <translation>Abnormal stop: </translation>
    </message>
    <message>
        <source>添加数据失败!</source>
        <translation>Storing the data failed!</translation>
    </message>
    <message>
        <source>标准探头稳定性不合格，重新校准还是中断退出?</source>
        <translation>The reference probe is not stable. Calibrate again or abort?</translation>
    </message>
    <message>
        <source>标准探头稳定性不合格退出</source>
        <translation>Aborted: reference not stable</translation>
    </message>
    <message>
        <source>忽略继续,重新校准还是中断退出?</source>
        <translation>Ignore and go on, calibrate again or abort?</translation>
    </message>
    <message>
        <source>校前指标不合格退出</source>
        <translation>Aborted: before-calibration indices failed</translation>
    </message>
    <message>
        <source>验后校准成功：</source>
        <translation>Post-verification calibration stored: </translation>
    </message>
    <message>
        <source>验前校准成功：</source>
        <translation>Pre-verification calibration stored: </translation>
    </message>
    <message>
        <source>重新校准</source>
        <translation>Calibrate again</translation>
    </message>
    <message>
        <source>忽略继续</source>
        <translation>Ignore and go on</translation>
    </message>
    <message>
        <source>中断退出</source>
        <translation>Abort</translation>
    </message>
    <message>
        <source>退出程序，终止校准</source>
        <translation>Calibration ended: program left</translation>
    </message>
    <message>
        <source>删除遗留校准数据：%1（%2行）</source>
        <translation>Deleted the rows an earlier run left: %1 (%2 rows)</translation>
    </message>
    <message>
        <source>删除中断校准的采集数据：%1（%2行）</source>
        <translation>Deleted the samples of the interrupted calibration: %1 (%2 rows)</translation>
    </message>
    <message>
        <source>中断校准的采集数据无法删除!</source>
        <translation>The samples of the interrupted calibration cannot be deleted!</translation>
    </message>
    <message>
        <source>遗留的校准数据无法删除，校准未启动!</source>
        <translation>The rows an earlier run left cannot be deleted; the calibration did not start!</translation>
    </message>
    <message>
        <source>校准期间系统时钟被调快%1秒，此后的采样时间按调整后的系统时钟计：%2</source>
        <translation>The system clock was set ahead by %1 s during the calibration; later samples are stamped by the clock as set: %2</translation>
    </message>
    <message>
        <source>校准期间系统时钟被调慢%1秒，此后的采样时间按调整后的系统时钟计：%2</source>
        <translation>The system clock was set back by %1 s during the calibration; later samples are stamped by the clock as set: %2</translation>
    </message>
</context>
<context>
    <name>PriorCalibrationReportPDF</name>
    <message>
        <source>验后校准报告</source>
        <translation>Post-verification Calibration Report</translation>
    </message>
    <message>
        <source>验前校准报告</source>
        <translation>Pre-verification Calibration Report</translation>
    </message>
    <message>
        <source>项目名称:</source>
        <translation>Project name:</translation>
    </message>
    <message>
        <source>校准源项目:</source>
        <translation>Source calibration:</translation>
    </message>
    <message>
        <source>项目创建人:</source>
        <translation>Created by:</translation>
    </message>
    <message>
        <source>项目时间:</source>
        <translation>Project time:</translation>
    </message>
    <message>
        <source>后校准设定点:</source>
        <translation>Check set points:</translation>
    </message>
    <message>
        <source>校准设定点:</source>
        <translation>Calibration set points:</translation>
    </message>
    <message>
        <source>稳定性指标:</source>
        <translation>Stability indices:</translation>
    </message>
    <message>
        <source>验证探头:</source>
        <translation>Probes:</translation>
    </message>
    <message>
        <source>温度标准:</source>
        <translation>Reference:</translation>
    </message>
    <message>
        <source>偏差指标:</source>
        <translation>Deviation indices:</translation>
    </message>
    <message>
        <source>未校准验证探头:</source>
        <translation>Probes before calibration:</translation>
    </message>
    <message>
        <source>校准后验证探头:</source>
        <translation>Probes after calibration:</translation>
    </message>
    <message>
        <source>校准时间:</source>
        <translation>Calibration time:</translation>
    </message>
    <message>
        <source>设备列表:</source>
        <translation>Instruments:</translation>
    </message>
    <message>
        <source>设备名称</source>
        <translation>Instrument</translation>
    </message>
    <message>
        <source>设备型号</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>设备序列号</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>通道文件</source>
        <translation>Channel file</translation>
    </message>
    <message>
        <source>通道个数</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>采集设备</source>
        <translation>Acquisition</translation>
    </message>
    <message>
        <source>温场设备</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>温度标准</source>
        <translation>Reference</translation>
    </message>
    <message>
        <source>批次</source>
        <translation>Batch</translation>
    </message>
    <message>
        <source>未校准探头稳定性评估：</source>
        <translation>Stability before calibration:</translation>
    </message>
    <message>
        <source>温度标准：</source>
        <translation>Reference:</translation>
    </message>
    <message>
        <source>温度标准变化：</source>
        <translation>Reference change:</translation>
    </message>
    <message>
        <source>探头通道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>探头温度(℃)</source>
        <translation>Probe (℃)</translation>
    </message>
    <message>
        <source>最大变化(℃)</source>
        <translation>Largest change (℃)</translation>
    </message>
    <message>
        <source>未校准探头偏差评估：</source>
        <translation>Deviation before calibration:</translation>
    </message>
    <message>
        <source>最大偏差：</source>
        <translation>Largest deviation:</translation>
    </message>
    <message>
        <source>最大偏差通道：</source>
        <translation>Channel of largest deviation:</translation>
    </message>
    <message>
        <source>探头偏差(℃)</source>
        <translation>Deviation (℃)</translation>
    </message>
    <message>
        <source>校准结果-</source>
        <translation>Results - </translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>说明</source>
        <translation>Item</translation>
    </message>
    <message>
        <source>校后温度</source>
        <translation>Corrected</translation>
    </message>
    <message>
        <source>偏差</source>
        <translation>Deviation</translation>
    </message>
    <message>
        <source>标准不确定度</source>
        <translation>Standard uncertainty</translation>
    </message>
    <message>
        <source>偏差汇总表</source>
        <translation>Deviation Summary</translation>
    </message>
    <message>
        <source>校准温度类别</source>
        <translation>Point</translation>
    </message>
    <message>
        <source>校准温度(℃)</source>
        <translation>Temperature (℃)</translation>
    </message>
    <message>
        <source>校准结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>%1点温度：</source>
        <translation>Set point %1: </translation>
    </message>
    <message>
        <source>%1点温度</source>
        <translation>Set point %1</translation>
    </message>
</context>
<context>
    <name>PriorIndex</name>
    <message>
        <source>校准指标</source>
        <translation>Calibration Parameters</translation>
    </message>
    <message>
        <source>参数设置</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>项目名称：</source>
        <translation>Project name:</translation>
    </message>
    <message>
        <source>采集设备：</source>
        <translation>Acquisition:</translation>
    </message>
    <message>
        <source>校准顺序：</source>
        <translation>Order:</translation>
    </message>
    <message>
        <source>单次探头个数：</source>
        <translation>Probes per batch:</translation>
    </message>
    <message>
        <source>60</source>
        <translation>60</translation>
    </message>
    <message>
        <source>校准点数：</source>
        <translation>Number of points:</translation>
    </message>
    <message>
        <source>3</source>
        <translation>3</translation>
    </message>
    <message>
        <source>校准点温度：</source>
        <translation>Calibration points:</translation>
    </message>
    <message>
        <source>采样延迟：</source>
        <translation>Sampling delay:</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>min</source>
        <translation>min</translation>
    </message>
    <message>
        <source>启动降温点：</source>
        <translation>Cool down to:</translation>
    </message>
    <message>
        <source>℃</source>
        <translation>℃</translation>
    </message>
    <message>
        <source>探头稳定性指标：</source>
        <translation>Probe stability index:</translation>
    </message>
    <message>
        <source>0.2</source>
        <translation>0.2</translation>
    </message>
    <message>
        <source>℃/</source>
        <translation>℃/</translation>
    </message>
    <message>
        <source>5</source>
        <translation>5</translation>
    </message>
    <message>
        <source>标准探头稳定性：</source>
        <translation>Reference stability:</translation>
    </message>
    <message>
        <source>0.02</source>
        <translation>0.02</translation>
    </message>
    <message>
        <source>探头偏差指标：</source>
        <translation>Probe deviation index:</translation>
    </message>
    <message>
        <source>1.5</source>
        <translation>1.5</translation>
    </message>
    <message>
        <source>校准后偏差指标：</source>
        <translation>After-calibration limit:</translation>
    </message>
    <message>
        <source>0.5</source>
        <translation>0.5</translation>
    </message>
    <message>
        <source>校准时间：</source>
        <translation>Calibration time:</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>升温</source>
        <translation>Heating</translation>
    </message>
    <message>
        <source>降温</source>
        <translation>Cooling</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>温度点</source>
        <translation>Point</translation>
    </message>
    <message>
        <source>请先输入项目名称!</source>
        <translation>Enter a project name first!</translation>
    </message>
    <message>
        <source>项目名称与验证项目名称重复！</source>
        <translation>The name is already used by a verification project!</translation>
    </message>
    <message>
        <source>项目名称与验前项目名称重复！</source>
        <translation>The name is already used by a pre-verification calibration!</translation>
    </message>
    <message>
        <source>项目名称与验后项目名称重复！</source>
        <translation>The name is already used by a post-verification calibration!</translation>
    </message>
    <message>
        <source>未找到前校准源!</source>
        <translation>No pre-verification calibration found!</translation>
    </message>
    <message>
        <source>单次探头个数必须大于0!</source>
        <translation>Probes per batch must be greater than 0!</translation>
    </message>
    <message>
        <source>校准温度无效!</source>
        <translation>Invalid calibration temperature!</translation>
    </message>
    <message>
        <source>校准温度不能相同!</source>
        <translation>Calibration temperatures must differ!</translation>
    </message>
</context>
<context>
    <name>QDialog</name>
    <message>
        <source>参数设置中，请稍等...</source>
        <translation>Setting parameters, please wait...</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>空</source>
        <translation>None</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>标准</source>
        <translation>Reference</translation>
    </message>
    <message>
        <source>其他</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>全部手签</source>
        <translation>All pages signed by hand</translation>
    </message>
    <message>
        <source>首尾手签</source>
        <translation>First and last page signed by hand</translation>
    </message>
    <message>
        <source>电子签名</source>
        <translation>Electronic signature</translation>
    </message>
    <message>
        <source>正常</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>锁定</source>
        <translation>Locked</translation>
    </message>
    <message>
        <source>管理员</source>
        <translation>Administrator</translation>
    </message>
    <message>
        <source>主管</source>
        <translation>Supervisor</translation>
    </message>
    <message>
        <source>操作员</source>
        <translation>Operator</translation>
    </message>
    <message>
        <source>稳定</source>
        <translation>Stability</translation>
    </message>
    <message>
        <source>前偏差</source>
        <translation>Deviation before</translation>
    </message>
    <message>
        <source>后偏差</source>
        <translation>Deviation after</translation>
    </message>
    <message>
        <source>手动</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>无效</source>
        <translation>Invalid</translation>
    </message>
    <message>
        <source>合格</source>
        <translation>Passed</translation>
    </message>
    <message>
        <source>不合格</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>未校准</source>
        <translation>Not calibrated</translation>
    </message>
    <message>
        <source>干热灭菌FH</source>
        <translation>Dry heat FH</translation>
    </message>
    <message>
        <source>湿热灭菌F0</source>
        <translation>Moist heat F0</translation>
    </message>
    <message>
        <source>巴氏灭菌A0</source>
        <translation>Pasteurisation A0</translation>
    </message>
    <message>
        <source>冻干验证</source>
        <translation>Freeze-drying</translation>
    </message>
    <message>
        <source>整个验证周期</source>
        <translation>Whole validation period</translation>
    </message>
    <message>
        <source>最高温度&gt;xx</source>
        <translation>Highest temperature&gt;xx</translation>
    </message>
    <message>
        <source>最低温度&gt;xx</source>
        <translation>Lowest temperature&gt;xx</translation>
    </message>
    <message>
        <source>平均温度&gt;xx</source>
        <translation>Average temperature&gt;xx</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>网络</source>
        <translation>Network</translation>
    </message>
    <message>
        <source>蓝牙</source>
        <translation>Bluetooth</translation>
    </message>
    <message>
        <source>快速</source>
        <translation>Fast</translation>
    </message>
    <message>
        <source>中速</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>慢速</source>
        <translation>Slow</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>铂电阻</source>
        <translation>Platinum RTD</translation>
    </message>
    <message>
        <source>热电偶</source>
        <translation>Thermocouple</translation>
    </message>
    <message>
        <source>热敏电阻</source>
        <translation>Thermistor</translation>
    </message>
    <message>
        <source>直流电压</source>
        <translation>DC voltage</translation>
    </message>
    <message>
        <source>交流电压</source>
        <translation>AC voltage</translation>
    </message>
    <message>
        <source>直流电流</source>
        <translation>DC current</translation>
    </message>
    <message>
        <source>交流电流</source>
        <translation>AC current</translation>
    </message>
    <message>
        <source>电阻</source>
        <translation>Resistance</translation>
    </message>
    <message>
        <source>频率</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <source>湿度</source>
        <translation>Humidity</translation>
    </message>
    <message>
        <source>压力</source>
        <translation>Pressure</translation>
    </message>
    <message>
        <source>内部补偿</source>
        <translation>Internal compensation</translation>
    </message>
    <message>
        <source>外部补偿</source>
        <translation>External compensation</translation>
    </message>
    <message>
        <source>固定冷端</source>
        <translation>Fixed cold junction</translation>
    </message>
    <message>
        <source>二线制</source>
        <translation>2-wire</translation>
    </message>
    <message>
        <source>三线制</source>
        <translation>3-wire</translation>
    </message>
    <message>
        <source>四线制</source>
        <translation>4-wire</translation>
    </message>
    <message>
        <source>温度</source>
        <translation>Temperature</translation>
    </message>
    <message>
        <source>电压</source>
        <translation>Voltage</translation>
    </message>
    <message>
        <source>电流</source>
        <translation>Current</translation>
    </message>
</context>
<context>
    <name>QtBleBackend</name>
    <message>
        <source>蓝牙设备无应答</source>
        <translation>The Bluetooth device does not answer</translation>
    </message>
    <message>
        <source>蓝牙扫描失败：%1</source>
        <translation>Bluetooth scan failed: %1</translation>
    </message>
    <message>
        <source>蓝牙设备标识无效：%1</source>
        <translation>Invalid Bluetooth device address: %1</translation>
    </message>
    <message>
        <source>蓝牙设备断开</source>
        <translation>The Bluetooth device disconnected</translation>
    </message>
    <message>
        <source>蓝牙设备未连接</source>
        <translation>The Bluetooth device is not connected</translation>
    </message>
    <message>
        <source>蓝牙服务不存在</source>
        <translation>Bluetooth service not found</translation>
    </message>
    <message>
        <source>蓝牙服务错误：%1</source>
        <translation>Bluetooth service error: %1</translation>
    </message>
    <message>
        <source>没有通知配置描述符</source>
        <translation>No notification configuration descriptor</translation>
    </message>
    <message>
        <source>蓝牙写入特征无效</source>
        <translation>Invalid Bluetooth write characteristic</translation>
    </message>
</context>
<context>
    <name>ReportData</name>
    <message>
        <source>数据表</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>横向表</source>
        <translation> horizontal</translation>
    </message>
    <message>
        <source>竖向表</source>
        <translation> vertical</translation>
    </message>
    <message>
        <source>F值表</source>
        <translation>F values</translation>
    </message>
    <message>
        <source>F值横向表</source>
        <translation>F horizontal</translation>
    </message>
    <message>
        <source>F值竖向表</source>
        <translation>F vertical</translation>
    </message>
    <message>
        <source>最大</source>
        <translation>Max </translation>
    </message>
    <message>
        <source>通道</source>
        <translation> channel</translation>
    </message>
    <message>
        <source>最小</source>
        <translation>Min </translation>
    </message>
    <message>
        <source>平均</source>
        <translation>Mean </translation>
    </message>
    <message>
        <source>最大-平均</source>
        <translation>Max - mean</translation>
    </message>
    <message>
        <source>平均-最小</source>
        <translation>Mean - min</translation>
    </message>
    <message>
        <source>最大-最小</source>
        <translation>Max - min</translation>
    </message>
    <message>
        <source>标准偏差</source>
        <translation>Std. deviation</translation>
    </message>
    <message>
        <source>最小平均</source>
        <translation>Lowest mean </translation>
    </message>
    <message>
        <source>及通道</source>
        <translation> and channel</translation>
    </message>
    <message>
        <source>最大平均</source>
        <translation>Highest mean </translation>
    </message>
    <message>
        <source>最大的最大值及通道</source>
        <translation>Highest max and channel</translation>
    </message>
    <message>
        <source>最小的最小值及通道</source>
        <translation>Lowest min and channel</translation>
    </message>
    <message>
        <source>全均值</source>
        <translation>Overall mean</translation>
    </message>
    <message>
        <source>最大的最大值与全均值之差</source>
        <translation>Highest max - overall mean</translation>
    </message>
    <message>
        <source>最大平均值与全均值之差</source>
        <translation>Highest mean - overall mean</translation>
    </message>
    <message>
        <source>全均值与最小的最小值之差</source>
        <translation>Overall mean - lowest min</translation>
    </message>
    <message>
        <source>全均值与最小平均值之差</source>
        <translation>Overall mean - lowest mean</translation>
    </message>
</context>
<context>
    <name>SegmentRows</name>
    <message>
        <source>备注信息不能为空!</source>
        <translation>The remark must not be empty!</translation>
    </message>
    <message>
        <source>开始时间小于开始采集时间!</source>
        <translation>The start is before the start of acquisition!</translation>
    </message>
    <message>
        <source>结束时间大于结束采集时间!</source>
        <translation>The end is after the end of acquisition!</translation>
    </message>
    <message>
        <source>分段时间错误!</source>
        <translation>The segment times are out of order!</translation>
    </message>
</context>
<context>
    <name>StartUp</name>
    <message>
        <source>工作目录%1</source>
        <translation>The working folder %1</translation>
    </message>
    <message>
        <source>数据库文件%1所指向的文件所在的目录%2</source>
        <translation>The folder %2 of the file the database file %1 leads to</translation>
    </message>
    <message>
        <source>数据库密钥文件%1所指向的文件所在的目录%2</source>
        <translation>The folder %2 of the file the database key file %1 leads to</translation>
    </message>
    <message>
        <source>%1在挂载点%2上（文件系统类型%3，来源%4）：该磁盘读不回刚写入的数据，在同一个打开的文件中写入后再读回，%5。数据库在这样的磁盘上会损坏，而每次保存都报告成功，因此本程序不在那里启动，也没有在那里留下任何文件。请把工作目录和数据库放到另一个磁盘上（例如本机硬盘上只有运行本程序的用户能写入的目录）后重新启动；如果必须使用该磁盘，请换用其他驱动挂载它（例如用内核的vfat驱动代替fusefat），或把它格式化为exFAT。</source>
        <translation>%1 is on the mount point %2 (file system type %3, source %4): this disk does not read back what was just written; written into a file that is still open and read back from it, %5. A database on such a disk becomes damaged while every save reports success, so the program does not start there, and it left no file there. Put the working folder and the database on another disk (for example a folder on this computer&apos;s hard disk that only the user running this program can write) and start again; if that disk must be used, mount it with another driver (for example the kernel&apos;s vfat driver instead of fusefat), or format it as exFAT.</translation>
    </message>
    <message>
        <source>%1在挂载点%2上（文件系统类型%3，来源%4）：该挂载允许其他用户进入（allow_other），又没有default_permissions选项，内核不检查其中文件显示的权限，其他用户可以读取、改动或删除其中的文件，不论它们显示的权限如何。数据库、密钥、锁文件和日志在那里都无法只归运行本程序的用户，本程序不启动。请以default_permissions选项重新挂载该磁盘，或挂载时不用allow_other，或改用另一个目录后重新启动。</source>
        <translation>%1 is on the mount point %2 (file system type %3, source %4): the mount lets other users in (allow_other) without the default_permissions option, so the kernel does not check the permissions its files show, and other users can read, change or delete the files there whatever permissions they show. The database, the key, the lock file and the log cannot be kept to the user running this program there; the program does not start. Mount the disk again with the default_permissions option, or without allow_other, or use another folder, then start again.</translation>
    </message>
    <message>
        <source>数据库文件%1旁有预写日志%2：另一个程序把数据库切换到了预写日志（WAL）模式，在这种模式下本程序无法确认打开的是它的数据库，因此没有启动。请关闭所有打开该数据库的程序，用sqlcipher以本程序的密钥打开该数据库，执行PRAGMA journal_mode=DELETE;（日志中的数据写入数据库，该文件随之删除），然后重新启动。</source>
        <translation>Beside the database file %1 lies the write-ahead log %2: another program switched the database to write-ahead logging (WAL), in which this program cannot tell whether the file it opened is its database, so it did not start. Close every program that has the database open, open the database with sqlcipher and this program's key, run PRAGMA journal_mode=DELETE; (the log's data goes into the database and the file is removed), then start again.</translation>
    </message>
    <message>
        <location filename="../../src/app/StartUp.cpp" line="169"/>
        <source>该文件是只读的，运行本程序的用户不能写入它。请让该用户可以写入该文件。</source>
        <translation>the file is read-only: the user running this program cannot write it. Let that user write the file.</translation>
    </message>
    <message>
        <location filename="../../src/app/StartUp.cpp" line="172"/>
        <source>它所在的文件系统是只读挂载的。请把工作目录放在可写入的磁盘上。</source>
        <translation>the file system holding it is mounted read-only. Put the working directory on a disk that can be written.</translation>
    </message>
    <message>
        <location filename="../../src/app/StartUp.cpp" line="175"/>
        <source>磁盘已满。请腾出空间后重新启动。</source>
        <translation>the disk is full. Free some space and start again.</translation>
    </message>
    <message>
        <location filename="../../src/app/StartUp.cpp" line="178"/>
        <source>另一个程序正占用该数据库，等待后仍未释放。请关闭该程序后重新启动。</source>
        <translation>another program holds the database and did not let go of it within the wait. Close that program and start again.</translation>
    </message>
    <message>
        <location filename="../../src/app/StartUp.cpp" line="181"/>
        <source>数据库报告：%1</source>
        <translation>The database reported: %1</translation>
    </message>
    <message>
        <location filename="../../src/app/StartUp.cpp" line="184"/>
        <source>数据库文件%1无法写入：%2</source>
        <translation>The database file %1 cannot be written: %2</translation>
    </message>
    <message>
        <source>数据库文件%1无法打开：%2</source>
        <translation>The database file %1 cannot be opened: %2</translation>
    </message>
    <message>
        <source>%1已存在，无法接管</source>
        <translation>%1 exists and cannot be taken over</translation>
    </message>
    <message>
        <source>无法在工作目录%1中创建锁文件HMQR5800.lock（%2）。请让运行本程序的用户可以写入该目录，并检查磁盘是否已满或只读挂载。</source>
        <translation>The lock file HMQR5800.lock cannot be made in the working directory %1 (%2). Let the user running this program write to that directory, and check whether its disk is full or mounted read-only.</translation>
    </message>
    <message>
        <source>工作目录%1中的锁文件HMQR5800.lock属于另一个用户（%2），本程序不使用它：该用户可以借它让本程序无法启动。如果该用户没有在此目录中运行本程序，请删除该文件（rm HMQR5800.lock）后重新启动。</source>
        <translation>The lock file HMQR5800.lock in the working directory %1 belongs to another user (%2); this program does not use it, because that user could keep this program from starting through it. If that user does not run this program in this directory, delete the file (rm HMQR5800.lock) and start again.</translation>
    </message>
    <message>
        <source>工作目录%1中的锁文件HMQR5800.lock可被其他用户打开（权限%2），且无法换成只允许运行本程序的用户读写的新文件（%3）。请删除该文件（rm HMQR5800.lock）后重新启动。</source>
        <translation>The lock file HMQR5800.lock in the working directory %1 can be opened by other users (mode %2), and it cannot be replaced by a new file that only the user running this program may read and write (%3). Delete the file (rm HMQR5800.lock) and start again.</translation>
    </message>
    <message>
        <source>无法在工作目录%1中写入锁文件HMQR5800.lock（%2）：它超出了运行本程序的文件大小限制（ulimit -f）。请取消或放宽该限制后重新启动。</source>
        <translation>The lock file HMQR5800.lock cannot be written in the working directory %1 (%2): it exceeds the file-size limit this program runs under (ulimit -f). Remove or raise that limit and start again.</translation>
    </message>
    <message>
        <source>工作目录%1中的锁文件HMQR5800.lock无法读取（%2），无法确定本程序是否已在此目录中运行。如果没有，请删除该文件后重新启动。</source>
        <translation>The lock file HMQR5800.lock in the working directory %1 cannot be read (%2), so whether this program already runs in this directory cannot be told. If it does not, delete that file and start again.</translation>
    </message>
    <message>
        <source>数据库文件%1在启动时被换成了另一个文件。请确认只有运行本程序的用户可以写入工作目录后重新启动。</source>
        <translation>The database file %1 was replaced by another file during the start. Make sure that only the user running this program can write to the working directory, then start again.</translation>
    </message>
    <message>
        <source>另一个程序正打开该数据库，等待后仍未关闭。请关闭该程序后重新启动。</source>
        <translation>another program has the database open and did not close it within the wait. Close that program and start again.</translation>
    </message>
    <message>
        <source>数据库文件%1属于另一个用户（%2），该用户可以锁住、替换或删除它。只改变它的属主（chown）后，该用户已打开它的程序仍可读写它。请关闭该用户的程序，以root把它复制为运行本程序的用户%3的新文件并换上（(umask 077; cp HM-773XB.db3 HM-773XB.db3.new &amp;&amp; chown %3 HM-773XB.db3.new &amp;&amp; mv HM-773XB.db3.new HM-773XB.db3)）后重新启动。</source>
        <translation>The database file %1 belongs to another user (%2), who can lock, replace or delete it; with only its owner changed (chown), a program of that user that has it open goes on reading and writing it. Close that user&apos;s programs and, as root, copy it into a new file of the user running this program, %3, and put that in its place ((umask 077; cp HM-773XB.db3 HM-773XB.db3.new &amp;&amp; chown %3 HM-773XB.db3.new &amp;&amp; mv HM-773XB.db3.new HM-773XB.db3)), then start again.</translation>
    </message>
    <message>
        <source>数据库文件%1仍可被其他用户打开（权限%2），无法把它复制为只允许运行本程序的用户读写的新文件（%3）：副本超出了运行本程序的文件大小限制（ulimit -f）。请取消或放宽该限制后重新启动：启动时会复制出新文件。不要只修改该文件的权限（chmod）：已打开它的程序仍可读写它。</source>
        <translation>The database file %1 can still be opened by other users (mode %2) and cannot be copied into a new file only the user running this program may read and write (%3): the copy exceeds the file size limit of the program (ulimit -f). Lift or raise that limit and start again: the start makes the copy. Do not just change the file&apos;s mode (chmod): programs that have it open can still read and write it.</translation>
    </message>
    <message>
        <source>数据库文件%1仍可被其他用户打开（权限%2），无法把它复制为只允许运行本程序的用户读写的新文件（%3）。请关闭打开它的其他程序，确保它所在的目录可以写入、磁盘上有与它一样大的剩余空间，然后重新启动：启动时会复制出新文件。不要只修改该文件的权限（chmod）：已打开它的程序仍可读写它。</source>
        <translation>The database file %1 can still be opened by other users (mode %2) and cannot be copied into a new file only the user running this program may read and write (%3). Close the other programs that have it open, make sure its folder is writable and its disk has as much free space as the file takes, and start again: the start makes the copy. Do not just change the file&apos;s mode (chmod): programs that have it open can still read and write it.</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>程序已在此目录中运行，不能再次启动！请使用已打开的程序窗口。</source>
        <translation>The program is already running in this folder and cannot be started again! Please use the window that is open.</translation>
    </message>
    <message>
        <source>打开数据库失败！</source>
        <translation>Cannot open the database!</translation>
    </message>
    <message>
        <source>数据库文件HM-773XB.db3是空文件，不是本软件的数据库。请从备份恢复该文件，或把它移走后重新启动以创建新的数据库。</source>
        <translation>The database file HM-773XB.db3 is empty and is not a database of this program. Restore the file from a backup, or move it away and start again to create a new database.</translation>
    </message>
    <message>
        <source>数据库密钥文件HMQR5800.ini不存在。已有的数据库只能用创建它时的密钥打开：请放回原来的HMQR5800.ini，或在环境变量HMQR5800_DB_KEY中提供该密钥。</source>
        <translation>The database key file HMQR5800.ini does not exist. An existing database opens only with the key it was created with: put the original HMQR5800.ini back, or give that key in the environment variable HMQR5800_DB_KEY.</translation>
    </message>
    <message>
        <source>数据库密钥文件HMQR5800.ini无法读取（%1）。请检查该文件，或在环境变量HMQR5800_DB_KEY中提供密钥。</source>
        <translation>The database key file HMQR5800.ini cannot be read (%1). Check the file, or give the key in the environment variable HMQR5800_DB_KEY.</translation>
    </message>
    <message>
        <source>数据库密钥文件HMQR5800.ini可被其他用户读取，且不属于运行本程序的用户（%1）。已打开它的程序在改变它的属主或权限后仍可读写它：请以运行本程序的用户把它复制为只允许该用户读写的新文件并换上（(umask 077; cp HMQR5800.ini HMQR5800.ini.new &amp;&amp; mv HMQR5800.ini.new HMQR5800.ini)）后重新启动。</source>
        <translation>The database key file HMQR5800.ini is readable by other users and does not belong to the user running the program (%1). Programs that have it open can still read and write it after its owner or mode is changed: as the user running the program, copy it into a new file only that user may read and write and put it in its place ((umask 077; cp HMQR5800.ini HMQR5800.ini.new &amp;&amp; mv HMQR5800.ini.new HMQR5800.ini)), then start again.</translation>
    </message>
    <message>
        <source>无法保存新的数据库密钥（%1）。请检查工作目录的写权限、剩余空间和文件大小限制（ulimit -f）。</source>
        <translation>The new database key cannot be stored (%1). Check that the working folder is writable, the free space and the file size limit (ulimit -f).</translation>
    </message>
    <message>
        <source>环境变量HMQR5800_DB_KEY中的密钥打不开HM-773XB.db3：密钥不对，或者该文件不是本软件的数据库。</source>
        <translation>The key in the environment variable HMQR5800_DB_KEY does not open HM-773XB.db3: the key is wrong, or the file is not a database of this program.</translation>
    </message>
    <message>
        <source>HMQR5800.ini中的密钥打不开HM-773XB.db3：密钥不对，或者该文件不是本软件的数据库。请放回创建该数据库时的HMQR5800.ini，或在环境变量HMQR5800_DB_KEY中提供它的密钥。</source>
        <translation>The key in HMQR5800.ini does not open HM-773XB.db3: the key is wrong, or the file is not a database of this program. Put back the HMQR5800.ini the database was created with, or give its key in the environment variable HMQR5800_DB_KEY.</translation>
    </message>
    <message>
        <source>无法创建数据库文件HM-773XB.db3（%1）。请检查工作目录的写权限、剩余空间和文件大小限制（ulimit -f）。</source>
        <translation>The database file HM-773XB.db3 cannot be created (%1). Check that the working folder is writable, the free space and the file size limit (ulimit -f).</translation>
    </message>
    <message>
        <source>环境变量HMQR5800_ADMIN_PASSWORD中的密码不符合要求！</source>
        <translation>The password in HMQR5800_ADMIN_PASSWORD does not meet the rules!</translation>
    </message>
    <message>
        <source>创建默认用户失败！</source>
        <translation>Cannot create the default user!</translation>
    </message>
    <message>
        <source>用户管理</source>
        <translation>User management</translation>
    </message>
    <message>
        <source>添加用户：</source>
        <translation>Add user: </translation>
    </message>
    <message>
        <source>按环境变量HMQR5800_ADMIN_PASSWORD重置默认用户Admin失败！</source>
        <translation>Resetting the default user Admin from HMQR5800_ADMIN_PASSWORD failed!</translation>
    </message>
    <message>
        <source>按环境变量HMQR5800_ADMIN_PASSWORD重置默认用户密码并解锁：</source>
        <translation>Password of the default user reset from HMQR5800_ADMIN_PASSWORD and account unlocked: </translation>
    </message>
    <message>
        <source>数据库密钥文件HMQR5800.ini可被其他用户打开，且无法换成只允许运行本程序的用户读写的新文件（%1）。请让运行本程序的用户可以写入工作目录，并检查剩余空间和文件大小限制（ulimit -f）后重新启动。</source>
        <translation>The database key file HMQR5800.ini can be opened by other users, and it cannot be replaced by a new file only the user running this program may read and write (%1). Let that user write the working folder, check the free space and the file size limit (ulimit -f), then start again.</translation>
    </message>
    <message>
        <source>工作目录%1所在的文件系统不能保持文件的权限：在那里新建的只允许所有者读写的文件显示为%2，其他用户也可以打开。数据库、密钥、锁文件和日志在这里都无法只归运行本程序的用户，本程序不在此目录中启动。请以只允许该用户访问的选项重新挂载该磁盘（例如uid=%3,umask=077），或改用另一个目录作为工作目录后重新启动。</source>
        <translation>The file system of the working folder %1 cannot keep the permissions of files: a new file made readable and writable by its owner alone shows there as %2, and other users can open it too. The database, its key, the lock file and the logs cannot be kept to the user running this program there, so the program does not start in this folder. Mount the disk again with options that let only that user in (for example uid=%3,umask=077), or use another folder as the working folder, and start again.</translation>
    </message>
    <message>
        <source>数据库文件%1所在目录%2的文件系统不能保持文件的权限：在那里新建的只允许所有者读写的文件，其他用户也可以打开，因此无法把数据库复制为只允许运行本程序的用户读写的新文件。请以只允许该用户访问的选项重新挂载该磁盘（例如uid=%3,umask=077），或把数据库放到另一个目录后重新启动。</source>
        <translation>The file system of the folder %2 that holds the database file %1 cannot keep the permissions of files: a new file made readable and writable by its owner alone can be opened by other users there too, so the database cannot be copied into a new file only the user running this program may read and write. Mount the disk again with options that let only that user in (for example uid=%3,umask=077), or put the database in another folder, and start again.</translation>
    </message>
    <message>
        <source>数据库密钥文件%1所在目录%2的文件系统不能保持文件的权限：在那里新建的只允许所有者读写的文件，其他用户也可以打开，因此无法把密钥复制为只允许运行本程序的用户读写的新文件。请以只允许该用户访问的选项重新挂载该磁盘（例如uid=%3,umask=077），或把密钥文件放到另一个目录后重新启动。</source>
        <translation>The file system of the folder %2 that holds the database key file %1 cannot keep the permissions of files: a new file made readable and writable by its owner alone can be opened by other users there too, so the key cannot be copied into a new file only the user running this program may read and write. Mount the disk again with options that let only that user in (for example uid=%3,umask=077), or put the key file in another folder, and start again.</translation>
    </message>
    <message>
        <source>新建的数据库无法放到%1（%2）。请确认那里没有别的文件、运行本程序的用户可以写入该目录后重新启动。</source>
        <translation>The new database could not be put at %1 (%2). Make sure no other file stands there and the user running this program may write in that folder, and start again.</translation>
    </message>
    <message>
        <source>数据库文件%1在启动时被指向了别处，新建的数据库没有换上。请确认只有运行本程序的用户可以写入工作目录后重新启动。</source>
        <translation>The database file %1 was pointed elsewhere during the start, and the new database did not take its place. Make sure only the user running this program can write in the working folder, and start again.</translation>
    </message>
    <message>
        <source>数据库文件%1所在目录%2的文件系统不能保持文件的权限：在那里新建的只允许所有者读写的文件显示为%4，其他用户也可以打开，因此无法在那里新建只允许运行本程序的用户读写的数据库。请以只允许该用户访问的选项重新挂载该磁盘（例如uid=%3,umask=077），或让该链接指向另一个目录后重新启动。</source>
        <translation>The file system of the folder %2 that the database file %1 leads to cannot keep the permissions of files: a new file made readable and writable by its owner alone shows there as %4, and other users can open it too, so no database only the user running this program may read and write can be made there. Mount the disk again with options that let only that user in (for example uid=%3,umask=077), or point the link at another folder, and start again.</translation>
    </message>
</context>
<context>
    <name>SystemSet</name>
    <message>
        <source>虚拟表%1</source>
        <translation>virtual table %1</translation>
    </message>
    <message>
        <source>本版本的表没有的声明：%1</source>
        <translation>Declared beyond what this version declares: %1</translation>
    </message>
    <message>
        <source>表%1的列%2：%3</source>
        <translation>table %1, column %2: %3</translation>
    </message>
    <message>
        <source>表%1的%2</source>
        <translation>table %1: %2</translation>
    </message>
    <message>
        <source>触发器%1（表%2）</source>
        <translation>trigger %1 (table %2)</translation>
    </message>
    <message>
        <source>视图%1</source>
        <translation>view %1</translation>
    </message>
    <message>
        <source>索引%1（表%2）</source>
        <translation>index %1 (table %2)</translation>
    </message>
    <message>
        <source>本程序不会建立的对象：%1</source>
        <translation>Objects this program never makes: %1</translation>
    </message>
    <message>
        <source>备份文件%1是空的（0字节），不是数据库，未恢复。</source>
        <translation>The backup file %1 is empty (0 bytes): it is no database. Nothing was restored.</translation>
    </message>
    <message>
        <source>备份设置</source>
        <translation>Backup</translation>
    </message>
    <message>
        <source>自动备份</source>
        <translation>Automatic backup</translation>
    </message>
    <message>
        <source>备份周期：</source>
        <translation>Backup cycle:</translation>
    </message>
    <message>
        <source>天</source>
        <translation>days</translation>
    </message>
    <message>
        <source>备份路径：</source>
        <translation>Backup folder:</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Choose</translation>
    </message>
    <message>
        <source>备份</source>
        <translation>Back up</translation>
    </message>
    <message>
        <source>恢复</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>系统参数</source>
        <translation>System</translation>
    </message>
    <message>
        <source>公司名称：</source>
        <translation>Company:</translation>
    </message>
    <message>
        <source>语言：</source>
        <translation>Language:</translation>
    </message>
    <message>
        <source>数据精度：</source>
        <translation>Decimals:</translation>
    </message>
    <message>
        <source>锁屏时间：</source>
        <translation>Lock after:</translation>
    </message>
    <message>
        <source>是否启用密码验证</source>
        <translation>Ask for the password before actions</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>进入系统设置界面</source>
        <translation>Opened the settings</translation>
    </message>
    <message>
        <source>系统设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>锁屏时间不能为0！</source>
        <translation>The lock time must not be 0!</translation>
    </message>
    <message>
        <source>设置失败！</source>
        <translation>The settings could not be stored!</translation>
    </message>
    <message>
        <source>工作目录%1所在的磁盘已满。请在该磁盘上腾出空间后重试。</source>
        <translation>The disk of the working directory %1 is full. Free space on that disk and try again.</translation>
    </message>
    <message>
        <source>修改公司名称为：</source>
        <translation>Changed the company name to: </translation>
    </message>
    <message>
        <source>修改语言为：</source>
        <translation>Changed the language to: </translation>
    </message>
    <message>
        <source>修改精度为：</source>
        <translation>Changed the decimals to: </translation>
    </message>
    <message>
        <source>修改锁屏时间为：</source>
        <translation>Changed the lock time to: </translation>
    </message>
    <message>
        <source>修改用户验证是否启用为:启用</source>
        <translation>Password check before actions: on</translation>
    </message>
    <message>
        <source>修改用户验证是否启用为:不启用</source>
        <translation>Password check before actions: off</translation>
    </message>
    <message>
        <source>设置成功！</source>
        <translation>Settings stored!</translation>
    </message>
    <message>
        <source>备份周期不能为0！</source>
        <translation>The backup cycle must not be 0!</translation>
    </message>
    <message>
        <source>备份路径不存在！</source>
        <translation>The backup folder does not exist!</translation>
    </message>
    <message>
        <source>自动数据备份开</source>
        <translation>Automatic backup on</translation>
    </message>
    <message>
        <source>自动数据备份关</source>
        <translation>Automatic backup off</translation>
    </message>
    <message>
        <source>选择目录</source>
        <translation>Choose folder</translation>
    </message>
    <message>
        <source>修改备份路径：</source>
        <translation>Changed the backup folder: </translation>
    </message>
    <message>
        <source>请选择备份路径！</source>
        <translation>Please choose a backup folder!</translation>
    </message>
    <message>
        <source>备份失败：路径不存在！</source>
        <translation>Backup failed: the folder does not exist!</translation>
    </message>
    <message>
        <source>备份失败！</source>
        <translation>Backup failed!</translation>
    </message>
    <message>
        <source>手动备份数据库</source>
        <translation>Manual database backup</translation>
    </message>
    <message>
        <source>备份成功！</source>
        <translation>Backup made!</translation>
    </message>
    <message>
        <source>选择文件</source>
        <translation>Choose file</translation>
    </message>
    <message>
        <source>Config Files (*.db3)</source>
        <translation>Config Files (*.db3)</translation>
    </message>
    <message>
        <source>恢复成功！</source>
        <translation>Restored! The program ends now.</translation>
    </message>
    <message>
        <source>不能恢复正在使用的数据库文件！</source>
        <translation>The database in use cannot be restored onto itself!</translation>
    </message>
    <message>
        <source>恢复失败！</source>
        <translation>Restore failed!</translation>
    </message>
    <message>
        <source>数据库识别失败！</source>
        <translation>The file is not a database of this program or has another key!</translation>
    </message>
    <message>
        <source>不是当前软件数据库！</source>
        <translation>This database belongs to another program!</translation>
    </message>
    <message>
        <source>恢复前的数据库已保存为：</source>
        <translation>The database before the restore was kept as: </translation>
    </message>
    <message>
        <source>恢复数据库：</source>
        <translation>Database restored from: </translation>
    </message>
    <message>
        <source>，恢复前的数据库保存为：</source>
        <translation>, the database before the restore kept as: </translation>
    </message>
    <message>
        <source>警告</source>
        <comment>title of a success notice</comment>
        <translation>Done</translation>
    </message>
    <message>
        <source>锁屏时间必须在%1到%2分钟之间！</source>
        <translation>The lock time must be between %1 and %2 minutes!</translation>
    </message>
    <message>
        <source>数据库报告：%1</source>
        <translation>The database reported: %1</translation>
    </message>
    <message>
        <source>本程序的密钥打不开该文件：它是用另一个密钥加密的，或者不是数据库，或者它的第一页已损坏。</source>
        <translation>The program's key does not open this file: it was encrypted with another key, it is no database, or its first page is damaged.</translation>
    </message>
    <message>
        <source>备份文件已损坏，未恢复：%1</source>
        <translation>The backup file is damaged and was not restored: %1</translation>
    </message>
    <message>
        <source>备份文件%1无法检查。</source>
        <translation>The backup file %1 cannot be checked.</translation>
    </message>
    <message>
        <source>该文件中没有本软件的标识（系统设置中的AppName）。</source>
        <translation>The file does not carry this program's mark (AppName in the system settings).</translation>
    </message>
    <message>
        <source>该文件标识为“%1”，本软件为“%2”。</source>
        <translation>The file is marked “%1”; this program is “%2”.</translation>
    </message>
    <message>
        <source>恢复的数据库无法打开，无法记下本次恢复。</source>
        <translation>The restored database cannot be opened to record this restore.</translation>
    </message>
    <message>
        <source>本次恢复无法记入恢复的数据库的审计记录。</source>
        <translation>This restore cannot be recorded in the restored database's audit trail.</translation>
    </message>
    <message>
        <source>正在检查备份文件，请稍等...</source>
        <translation>Checking the backup, please wait...</translation>
    </message>
    <message>
        <source>表%1</source>
        <translation>table %1</translation>
    </message>
    <message>
        <source>表%1的列%2</source>
        <translation>column %2 of table %1</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>缺少：%1</source>
        <translation>Missing: %1</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>本版本没有的列：%1</source>
        <translation>Columns this version does not have: %1</translation>
    </message>
    <message>
        <source>列的顺序与本版本不同：%1</source>
        <translation>Columns in another order than this version's: %1</translation>
    </message>
    <message>
        <source>它使用预写日志（WAL）：本程序在这样的数据库上无法确认备份和恢复。</source>
        <translation>It is kept under a write-ahead log (WAL): on such a database the program cannot prove a backup or a restore.</translation>
    </message>
    <message>
        <source>列的定义与本版本不同：%1</source>
        <translation>Columns declared otherwise than in this version: %1</translation>
    </message>
    <message>
        <source>备份文件不适用于本版本，未恢复：%1</source>
        <translation>The backup does not fit this version and was not restored: %1</translation>
    </message>
    <message>
        <source>其中没有可以登录的用户：需要一个有密码和角色、未锁定、未过期的用户，或默认用户Admin。</source>
        <translation>Nobody can log in to it: it needs a user with a password and a role that is neither locked nor expired, or the default user Admin.</translation>
    </message>
</context>
<context>
    <name>TempCriteria</name>
    <message>
        <source>温度标准</source>
        <translation>Reference</translation>
    </message>
    <message>
        <source>类型:</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>量程:</source>
        <translation>Range:</translation>
    </message>
    <message>
        <source>序列号:</source>
        <translation>Serial no.:</translation>
    </message>
    <message>
        <source>线制:</source>
        <translation>Wiring:</translation>
    </message>
    <message>
        <source>端口号:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>R0:</source>
        <translation>R0:</translation>
    </message>
    <message>
        <source>波特率:</source>
        <translation>Baud rate:</translation>
    </message>
    <message>
        <source>A4:</source>
        <translation>A4:</translation>
    </message>
    <message>
        <source>未连接</source>
        <translation>Not connected</translation>
    </message>
    <message>
        <source>B4:</source>
        <translation>B4:</translation>
    </message>
    <message>
        <source>A:</source>
        <translation>A:</translation>
    </message>
    <message>
        <source>B:</source>
        <translation>B:</translation>
    </message>
    <message>
        <source>C:</source>
        <translation>C:</translation>
    </message>
    <message>
        <source>测试</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>D:</source>
        <translation>D:</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>修改温度标准为：</source>
        <translation>Reference changed to: </translation>
    </message>
    <message>
        <source>查看温度标准信息</source>
        <translation>Viewed the reference thermometer</translation>
    </message>
    <message>
        <source>四线制</source>
        <translation>4-wire</translation>
    </message>
    <message>
        <source>端口号：</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>二线制</source>
        <translation>2-wire</translation>
    </message>
    <message>
        <source>三线制</source>
        <translation>3-wire</translation>
    </message>
    <message>
        <source>连接失败!</source>
        <translation>Connection failed!</translation>
    </message>
    <message>
        <source>测试成功!</source>
        <translation>Test passed!</translation>
    </message>
    <message>
        <source>测试温度标准连接</source>
        <translation>Tested the reference thermometer link</translation>
    </message>
</context>
<context>
    <name>ThermalField</name>
    <message>
        <source>温场设置</source>
        <translation>Temperature source</translation>
    </message>
    <message>
        <source>设备型号：</source>
        <translation>Model:</translation>
    </message>
    <message>
        <source>序列号：</source>
        <translation>Serial no.:</translation>
    </message>
    <message>
        <source>端口号：</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>未连接</source>
        <translation>Not connected</translation>
    </message>
    <message>
        <source>波特率：</source>
        <translation>Baud rate:</translation>
    </message>
    <message>
        <source>启动设定温度点：</source>
        <translation>Use set point:</translation>
    </message>
    <message>
        <source>稳定指标：</source>
        <translation>Stability:</translation>
    </message>
    <message>
        <source>分钟</source>
        <translation>min</translation>
    </message>
    <message>
        <source>测试</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>修改温场设备为：</source>
        <translation>Temperature source changed to: </translation>
    </message>
    <message>
        <source>启用温度设定点功能</source>
        <translation>Set point switched on</translation>
    </message>
    <message>
        <source>取消温度设定点功能</source>
        <translation>Set point switched off</translation>
    </message>
    <message>
        <source>温场设备</source>
        <translation>Temp. source</translation>
    </message>
    <message>
        <source>查看温场设备信息</source>
        <translation>Viewed the temperature source</translation>
    </message>
    <message>
        <source>连接失败!</source>
        <translation>Connection failed!</translation>
    </message>
    <message>
        <source>测试成功!</source>
        <translation>Test passed!</translation>
    </message>
    <message>
        <source>测试温场设备连接</source>
        <translation>Tested the temperature source link</translation>
    </message>
</context>
<context>
    <name>UserAdd</name>
    <message>
        <source>用户信息</source>
        <translation>User</translation>
    </message>
    <message>
        <source>用户名：</source>
        <translation>User name:</translation>
    </message>
    <message>
        <source>密码：</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>问题：</source>
        <translation>Question:</translation>
    </message>
    <message>
        <source>答案：</source>
        <translation>Answer:</translation>
    </message>
    <message>
        <source>权限：</source>
        <translation>Role:</translation>
    </message>
    <message>
        <source>有效期：</source>
        <translation>Valid until:</translation>
    </message>
    <message>
        <source>备注：</source>
        <translation>Remarks:</translation>
    </message>
    <message>
        <source>签名：</source>
        <translation>Signature:</translation>
    </message>
    <message>
        <source>密码更新周期</source>
        <translation>Password valid for</translation>
    </message>
    <message>
        <source>天</source>
        <translation>days</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>详细权限</source>
        <translation>Rights</translation>
    </message>
    <message>
        <source>系统设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>数据库备份</source>
        <translation>Backup</translation>
    </message>
    <message>
        <source>公司名称</source>
        <translation>Company</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>精度</source>
        <translation>Decimals</translation>
    </message>
    <message>
        <source>锁屏时间</source>
        <translation>Lock time</translation>
    </message>
    <message>
        <source>设备管理</source>
        <translation>Devices</translation>
    </message>
    <message>
        <source>新建通道文件</source>
        <translation>New channel file</translation>
    </message>
    <message>
        <source>删除通道文件</source>
        <translation>Delete channel file</translation>
    </message>
    <message>
        <source>保存采集设备</source>
        <translation>Save instrument</translation>
    </message>
    <message>
        <source>删除采集设备</source>
        <translation>Delete instrument</translation>
    </message>
    <message>
        <source>保存验证设备</source>
        <translation>Save equipment</translation>
    </message>
    <message>
        <source>删除验证设备</source>
        <translation>Delete equipment</translation>
    </message>
    <message>
        <source>数据验证</source>
        <translation>Validation</translation>
    </message>
    <message>
        <source>布点图添加</source>
        <translation>Add layout</translation>
    </message>
    <message>
        <source>布点图删除</source>
        <translation>Delete layout</translation>
    </message>
    <message>
        <source>数据校准</source>
        <translation>Calibration</translation>
    </message>
    <message>
        <source>验前校准</source>
        <translation>Pre-calibration</translation>
    </message>
    <message>
        <source>验后校准</source>
        <translation>Post-calibration</translation>
    </message>
    <message>
        <source>报告管理</source>
        <translation>Reports</translation>
    </message>
    <message>
        <source>查看验证报告</source>
        <translation>View validation</translation>
    </message>
    <message>
        <source>查看验前校准报告</source>
        <translation>View pre-cal.</translation>
    </message>
    <message>
        <source>查看验后校准报告</source>
        <translation>View post-cal.</translation>
    </message>
    <message>
        <source>下载验证报告</source>
        <translation>Download validation</translation>
    </message>
    <message>
        <source>下载验前校准报告</source>
        <translation>Download pre-cal.</translation>
    </message>
    <message>
        <source>下载验后校准报告</source>
        <translation>Download post-cal.</translation>
    </message>
    <message>
        <source>删除验证报告</source>
        <translation>Delete validation</translation>
    </message>
    <message>
        <source>删除验前校准报告</source>
        <translation>Delete pre-cal.</translation>
    </message>
    <message>
        <source>删除验后校准报告</source>
        <translation>Delete post-cal.</translation>
    </message>
    <message>
        <source>导出格式-PDF</source>
        <translation>Export as PDF</translation>
    </message>
    <message>
        <source>导出格式-Excel</source>
        <translation>Export as Excel</translation>
    </message>
    <message>
        <source>用户管理</source>
        <translation>User management</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>查询</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>修改</source>
        <translation>Modify</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>审计管理</source>
        <translation>Audit</translation>
    </message>
    <message>
        <source>查看审计日志</source>
        <translation>View audit log</translation>
    </message>
    <message>
        <source>下载审计日志</source>
        <translation>Download audit log</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>你的小学老师名字是？</source>
        <translation>What was the name of your primary school teacher?</translation>
    </message>
    <message>
        <source>你最喜欢的颜色是？</source>
        <translation>What is your favourite colour?</translation>
    </message>
    <message>
        <source>你的家乡是哪里？</source>
        <translation>Where is your home town?</translation>
    </message>
    <message>
        <source>当前用户没有权限使用该功能！</source>
        <translation>The current user has no right to use this function!</translation>
    </message>
    <message>
        <source>请输入正确的参数！</source>
        <translation>Please enter valid values!</translation>
    </message>
    <message>
        <source>用户有效期小于当前时间！</source>
        <translation>The validity ends before now!</translation>
    </message>
    <message>
        <source>签名重复!</source>
        <translation>This signature is already used!</translation>
    </message>
    <message>
        <source>添加数据失败!</source>
        <translation>Cannot add the user!</translation>
    </message>
    <message>
        <source>添加用户：</source>
        <translation>Add user: </translation>
    </message>
    <message>
        <source>添加数据成功!</source>
        <translation>User added!</translation>
    </message>
</context>
<context>
    <name>UserModify</name>
    <message>
        <source>用户修改</source>
        <translation>Modify user</translation>
    </message>
    <message>
        <source>用户信息</source>
        <translation>User</translation>
    </message>
    <message>
        <source>用户名：</source>
        <translation>User name:</translation>
    </message>
    <message>
        <source>用户密码：</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>不修改请留空</source>
        <translation>Leave empty to keep</translation>
    </message>
    <message>
        <source>问题：</source>
        <translation>Question:</translation>
    </message>
    <message>
        <source>答案：</source>
        <translation>Answer:</translation>
    </message>
    <message>
        <source>用户状态：</source>
        <translation>State:</translation>
    </message>
    <message>
        <source>用户权限：</source>
        <translation>Role:</translation>
    </message>
    <message>
        <source>有效期：</source>
        <translation>Valid until:</translation>
    </message>
    <message>
        <source>备注：</source>
        <translation>Remarks:</translation>
    </message>
    <message>
        <source>签名：</source>
        <translation>Signature:</translation>
    </message>
    <message>
        <source>密码更新周期</source>
        <translation>Password valid for</translation>
    </message>
    <message>
        <source>天</source>
        <translation>days</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>详细权限</source>
        <translation>Rights</translation>
    </message>
    <message>
        <source>系统设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>数据库备份</source>
        <translation>Backup</translation>
    </message>
    <message>
        <source>公司名称</source>
        <translation>Company</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>精度</source>
        <translation>Decimals</translation>
    </message>
    <message>
        <source>锁屏时间</source>
        <translation>Lock time</translation>
    </message>
    <message>
        <source>设备管理</source>
        <translation>Devices</translation>
    </message>
    <message>
        <source>新建通道文件</source>
        <translation>New channel file</translation>
    </message>
    <message>
        <source>删除通道文件</source>
        <translation>Delete channel file</translation>
    </message>
    <message>
        <source>保存采集设备</source>
        <translation>Save instrument</translation>
    </message>
    <message>
        <source>删除采集设备</source>
        <translation>Delete instrument</translation>
    </message>
    <message>
        <source>保存验证设备</source>
        <translation>Save equipment</translation>
    </message>
    <message>
        <source>删除验证设备</source>
        <translation>Delete equipment</translation>
    </message>
    <message>
        <source>数据验证</source>
        <translation>Validation</translation>
    </message>
    <message>
        <source>布点图添加</source>
        <translation>Add layout</translation>
    </message>
    <message>
        <source>布点图删除</source>
        <translation>Delete layout</translation>
    </message>
    <message>
        <source>数据校准</source>
        <translation>Calibration</translation>
    </message>
    <message>
        <source>验前校准</source>
        <translation>Pre-calibration</translation>
    </message>
    <message>
        <source>验后校准</source>
        <translation>Post-calibration</translation>
    </message>
    <message>
        <source>报告管理</source>
        <translation>Reports</translation>
    </message>
    <message>
        <source>查看验证报告</source>
        <translation>View validation</translation>
    </message>
    <message>
        <source>查看验前校准报告</source>
        <translation>View pre-cal.</translation>
    </message>
    <message>
        <source>查看验后校准报告</source>
        <translation>View post-cal.</translation>
    </message>
    <message>
        <source>下载验证报告</source>
        <translation>Download validation</translation>
    </message>
    <message>
        <source>下载验前校准报告</source>
        <translation>Download pre-cal.</translation>
    </message>
    <message>
        <source>下载验后校准报告</source>
        <translation>Download post-cal.</translation>
    </message>
    <message>
        <source>删除验证报告</source>
        <translation>Delete validation</translation>
    </message>
    <message>
        <source>删除验前校准报告</source>
        <translation>Delete pre-cal.</translation>
    </message>
    <message>
        <source>删除验后校准报告</source>
        <translation>Delete post-cal.</translation>
    </message>
    <message>
        <source>导出格式-PDF</source>
        <translation>Export as PDF</translation>
    </message>
    <message>
        <source>导出格式-Excel</source>
        <translation>Export as Excel</translation>
    </message>
    <message>
        <source>用户管理</source>
        <translation>User management</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>查询</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>修改</source>
        <translation>Modify</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>审计管理</source>
        <translation>Audit</translation>
    </message>
    <message>
        <source>查看审计日志</source>
        <translation>View audit log</translation>
    </message>
    <message>
        <source>下载审计日志</source>
        <translation>Download audit log</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>你的小学老师名字是？</source>
        <translation>What was the name of your primary school teacher?</translation>
    </message>
    <message>
        <source>你最喜欢的颜色是？</source>
        <translation>What is your favourite colour?</translation>
    </message>
    <message>
        <source>你的家乡是哪里？</source>
        <translation>Where is your home town?</translation>
    </message>
    <message>
        <source>当前用户没有权限使用该功能！</source>
        <translation>The current user has no right to use this function!</translation>
    </message>
    <message>
        <source>修改用户密码</source>
        <translation>Changed the user&apos;s password</translation>
    </message>
    <message>
        <source>修改用户权限为：</source>
        <translation>Changed the role to: </translation>
    </message>
    <message>
        <source>修改用户状态为：</source>
        <translation>Changed the state to: </translation>
    </message>
    <message>
        <source>修改电子签名为：</source>
        <translation>Changed the signature to: </translation>
    </message>
    <message>
        <source>请输入正确的参数！</source>
        <translation>Please enter valid values!</translation>
    </message>
    <message>
        <source>修改数据失败!</source>
        <translation>Cannot change the data!</translation>
    </message>
    <message>
        <source>数据修改成功!</source>
        <translation>Changes stored!</translation>
    </message>
    <message>
        <source>签名重复!</source>
        <translation>This signature is already used!</translation>
    </message>
</context>
<context>
    <name>UserQuery</name>
    <message>
        <source>用户名称：</source>
        <translation>User name:</translation>
    </message>
    <message>
        <source>查询</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>选中</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>用户名</source>
        <translation>User</translation>
    </message>
    <message>
        <source>用户权限</source>
        <translation>Role</translation>
    </message>
    <message>
        <source>用户状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>注册时间</source>
        <translation>Registered</translation>
    </message>
    <message>
        <source>失效时间</source>
        <translation>Valid until</translation>
    </message>
    <message>
        <source>备注</source>
        <translation>Remarks</translation>
    </message>
    <message>
        <source>查看用户信息</source>
        <translation>Viewed the users</translation>
    </message>
    <message>
        <source>用户管理</source>
        <translation>User management</translation>
    </message>
    <message>
        <source>用户查询：</source>
        <translation>User search: </translation>
    </message>
    <message>
        <source>不能删除用户本身!</source>
        <translation>You cannot delete yourself!</translation>
    </message>
    <message>
        <source>不能删除默认用户!</source>
        <translation>The default user cannot be deleted!</translation>
    </message>
    <message>
        <source>请选中用户!</source>
        <translation>Please select a user!</translation>
    </message>
    <message>
        <source>是否删除选中的用户?</source>
        <translation>Delete the selected users?</translation>
    </message>
    <message>
        <source>删除数据库失败!</source>
        <translation>Cannot delete the user!</translation>
    </message>
    <message>
        <source>删除用户：</source>
        <translation>Deleted users: </translation>
    </message>
    <message>
        <source>修改用户：</source>
        <translation>Modified user: </translation>
    </message>
    <message>
        <source>数据库备份</source>
        <translation>Database backup</translation>
    </message>
    <message>
        <source>公司名称</source>
        <translation>Company name</translation>
    </message>
    <message>
        <source>系统语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>精度</source>
        <translation>Decimals</translation>
    </message>
    <message>
        <source>锁屏时间</source>
        <translation>Lock time</translation>
    </message>
    <message>
        <source>新建通道文件</source>
        <translation>New channel file</translation>
    </message>
    <message>
        <source>删除通道文件</source>
        <translation>Delete channel file</translation>
    </message>
    <message>
        <source>保存采集设备</source>
        <translation>Save acquisition instrument</translation>
    </message>
    <message>
        <source>删除采集设备</source>
        <translation>Delete acquisition instrument</translation>
    </message>
    <message>
        <source>保存验证设备</source>
        <translation>Save validated equipment</translation>
    </message>
    <message>
        <source>删除验证设备</source>
        <translation>Delete validated equipment</translation>
    </message>
    <message>
        <source>布点图添加</source>
        <translation>Add layout</translation>
    </message>
    <message>
        <source>布点图删除</source>
        <translation>Delete layout</translation>
    </message>
    <message>
        <source>数据验证</source>
        <translation>Validation</translation>
    </message>
    <message>
        <source>验前校准</source>
        <translation>Pre-calibration</translation>
    </message>
    <message>
        <source>验后校准</source>
        <translation>Post-calibration</translation>
    </message>
    <message>
        <source>查看验证报告</source>
        <translation>View validation report</translation>
    </message>
    <message>
        <source>查看验前校准报告</source>
        <translation>View pre-calibration report</translation>
    </message>
    <message>
        <source>查看验后校准报告</source>
        <translation>View post-calibration report</translation>
    </message>
    <message>
        <source>下载验证报告</source>
        <translation>Download validation report</translation>
    </message>
    <message>
        <source>下载验前校准报告</source>
        <translation>Download pre-calibration report</translation>
    </message>
    <message>
        <source>下载验后校准报告</source>
        <translation>Download post-calibration report</translation>
    </message>
    <message>
        <source>删除验证报告</source>
        <translation>Delete validation report</translation>
    </message>
    <message>
        <source>删除验前校准报告</source>
        <translation>Delete pre-calibration report</translation>
    </message>
    <message>
        <source>删除验后校准报告</source>
        <translation>Delete post-calibration report</translation>
    </message>
    <message>
        <source>导出格式-PDF</source>
        <translation>Export as PDF</translation>
    </message>
    <message>
        <source>导出格式-Excel</source>
        <translation>Export as Excel</translation>
    </message>
    <message>
        <source>添加用户</source>
        <translation>Add user</translation>
    </message>
    <message>
        <source>查询用户</source>
        <translation>Query users</translation>
    </message>
    <message>
        <source>修改用户</source>
        <translation>Modify user</translation>
    </message>
    <message>
        <source>删除用户</source>
        <translation>Delete user</translation>
    </message>
    <message>
        <source>查看审计日志</source>
        <translation>View audit log</translation>
    </message>
    <message>
        <source>下载审计日志</source>
        <translation>Download audit log</translation>
    </message>
</context>
<context>
    <name>VerificationReport</name>
    <message>
        <source>查询</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>项目列表</source>
        <translation>Projects</translation>
    </message>
    <message>
        <source>时间设置：</source>
        <translation>Time range: </translation>
    </message>
    <message>
        <source>设定</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>报告设置</source>
        <translation>Report settings</translation>
    </message>
    <message>
        <source>报表生成</source>
        <translation>Generate report</translation>
    </message>
    <message>
        <source>左轴设置：</source>
        <translation>Left axis: </translation>
    </message>
    <message>
        <source>右轴设置：</source>
        <translation>Right axis: </translation>
    </message>
    <message>
        <source>时间轴-标注线设置：</source>
        <translation>Time marker: </translation>
    </message>
    <message>
        <source>备注：</source>
        <translation>Remark: </translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>查看项目</source>
        <translation>Open project</translation>
    </message>
    <message>
        <source>删除项目</source>
        <translation>Delete project</translation>
    </message>
    <message>
        <source>当前项目没有采集的数据!</source>
        <translation>The project has no acquired data!</translation>
    </message>
    <message>
        <source>该项目的数据过多（超过%1个数值），无法打开！</source>
        <translation>The project holds too much data (more than %1 values) to be opened!</translation>
    </message>
    <message>
        <source>读取数据失败！</source>
        <translation>Reading the data failed!</translation>
    </message>
    <message>
        <source>报告管理</source>
        <translation>Report management</translation>
    </message>
    <message>
        <source>查看验证报告：</source>
        <translation>Viewed verification report: </translation>
    </message>
    <message>
        <source>项目名称:</source>
        <translation>Project: </translation>
    </message>
    <message>
        <source>创建人:</source>
        <translation>Created by: </translation>
    </message>
    <message>
        <source>创建时间:</source>
        <translation>Created: </translation>
    </message>
    <message>
        <source>使用的采集设备</source>
        <translation>Acquisition instruments</translation>
    </message>
    <message>
        <source>型号：</source>
        <translation>Model: </translation>
    </message>
    <message>
        <source>序列号：</source>
        <translation>Serial number: </translation>
    </message>
    <message>
        <source>通讯方式：</source>
        <translation>Link: </translation>
    </message>
    <message>
        <source>IP/COM：</source>
        <translation>IP/COM: </translation>
    </message>
    <message>
        <source>Port/BaudRate：</source>
        <translation>Port/baud rate: </translation>
    </message>
    <message>
        <source>扫描间隔：</source>
        <translation>Scan interval: </translation>
    </message>
    <message>
        <source>扫描速率：</source>
        <translation>Scan rate: </translation>
    </message>
    <message>
        <source>通道文件名：</source>
        <translation>Channel configuration: </translation>
    </message>
    <message>
        <source>通道数量：</source>
        <translation>Channels: </translation>
    </message>
    <message>
        <source>相关参数</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>校准数据源：</source>
        <translation>Calibration sources: </translation>
    </message>
    <message>
        <source>项目备注：</source>
        <translation>Remarks: </translation>
    </message>
    <message>
        <source>灭菌类型：</source>
        <translation>Sterilisation type: </translation>
    </message>
    <message>
        <source>标准灭菌温度T0：</source>
        <translation>Reference temperature T0: </translation>
    </message>
    <message>
        <source>Z值：</source>
        <translation>z value: </translation>
    </message>
    <message>
        <source>灭菌计算方式：</source>
        <translation>Start of F: </translation>
    </message>
    <message>
        <source>数据采集开始时间：</source>
        <translation>Acquisition start: </translation>
    </message>
    <message>
        <source>数据采集终止时间：</source>
        <translation>Acquisition end: </translation>
    </message>
    <message>
        <source>通道编号：</source>
        <translation>Channel numbers: </translation>
    </message>
    <message>
        <source>通道单位：</source>
        <translation>Channel units: </translation>
    </message>
    <message>
        <source>备注信息不能为空!</source>
        <translation>The remark must not be empty!</translation>
    </message>
    <message>
        <source>备注信息数超限!</source>
        <translation>The remark is too long!</translation>
    </message>
    <message>
        <source>添加标注线超量!</source>
        <translation>No more marker lines can be added!</translation>
    </message>
    <message>
        <source>查询验证报告</source>
        <translation>Searched verification reports</translation>
    </message>
    <message>
        <source>此用户无权限删除数据!</source>
        <translation>This user may not delete data!</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>请先选择需要删除的项目!</source>
        <translation>Tick the project to delete first!</translation>
    </message>
    <message>
        <source>删除数据失败!</source>
        <translation>Deleting the data failed!</translation>
    </message>
    <message>
        <source>删除验证报告：</source>
        <translation>Deleted verification report: </translation>
    </message>
    <message>
        <source>当前用户没有权限使用该功能!</source>
        <translation>The current user may not use this function!</translation>
    </message>
    <message>
        <source>数据导出中，请稍等...</source>
        <translation>Exporting data, please wait...</translation>
    </message>
    <message>
        <source>空</source>
        <translation>None</translation>
    </message>
    <message>
        <source>导出验证报告：</source>
        <translation>Exported verification report: </translation>
    </message>
    <message>
        <source>报表生成成功!</source>
        <translation>The report was written!</translation>
    </message>
    <message>
        <source>数据异常，生成报表失败!</source>
        <translation>Data error, the report could not be written!</translation>
    </message>
    <message>
        <source>报表文件%1无法写入：%2</source>
        <translation>The report file %1 could not be written: %2</translation>
    </message>
    <message>
        <source>删除项目：%1
请输入用户密码：</source>
        <translation>Delete the project: %1
Enter the user&apos;s password:</translation>
    </message>
    <message>
        <source>验证报告%1打印电子签名：%2</source>
        <translation>Verification report %1 printed the electronic signatures: %2</translation>
    </message>
</context>
<context>
    <name>VerificationReportExcel</name>
    <message>
        <source>验证报告</source>
        <translation>Verification report</translation>
    </message>
    <message>
        <source>打印时间：</source>
        <translation>Printed: </translation>
    </message>
    <message>
        <source>首页</source>
        <translation>Cover</translation>
    </message>
    <message>
        <source>项目名称:</source>
        <translation>Project: </translation>
    </message>
    <message>
        <source>项目备注:</source>
        <translation>Remarks: </translation>
    </message>
    <message>
        <source>项目创建人:</source>
        <translation>Created by: </translation>
    </message>
    <message>
        <source>项目时间:</source>
        <translation>Created: </translation>
    </message>
    <message>
        <source>报告概述:</source>
        <translation>Report contents:</translation>
    </message>
    <message>
        <source>灭菌参数:</source>
        <translation>Sterilisation parameters:</translation>
    </message>
    <message>
        <source>灭菌类型:</source>
        <translation>Type: </translation>
    </message>
    <message>
        <source>标准灭菌温度T0:</source>
        <translation>Reference temperature T0: </translation>
    </message>
    <message>
        <source>Z值:</source>
        <translation>z value: </translation>
    </message>
    <message>
        <source>灭菌计算方式:</source>
        <translation>Start of F: </translation>
    </message>
    <message>
        <source>校准数据源:</source>
        <translation>Calibration sources:</translation>
    </message>
    <message>
        <source>设备列表:</source>
        <translation>Instruments:</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>设备型号</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>设备序列号</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>通道文件</source>
        <translation>Channel configuration</translation>
    </message>
    <message>
        <source>通道个数</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>核验人:</source>
        <translation>Verified by: </translation>
    </message>
    <message>
        <source>时间:</source>
        <translation>Date: </translation>
    </message>
    <message>
        <source>审核人:</source>
        <translation>Reviewed by: </translation>
    </message>
    <message>
        <source>布点图:</source>
        <translation>Layout: </translation>
    </message>
    <message>
        <source>趋势图:</source>
        <translation>Trend chart:</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>    开始</source>
        <translation>    start</translation>
    </message>
    <message>
        <source>开始时间：</source>
        <translation>Start: </translation>
    </message>
    <message>
        <source>结束时间：</source>
        <translation>End: </translation>
    </message>
    <message>
        <source>    结束</source>
        <translation>    end</translation>
    </message>
    <message>
        <source>工作数据表</source>
        <translation>Work data</translation>
    </message>
    <message>
        <source>横向分析表</source>
        <translation> horizontal analysis</translation>
    </message>
    <message>
        <source>F值</source>
        <translation>F value</translation>
    </message>
    <message>
        <source>竖向分析表</source>
        <translation> vertical analysis</translation>
    </message>
    <message>
        <source>F值表</source>
        <translation>F values</translation>
    </message>
    <message>
        <source>F值横向分析表</source>
        <translation>F value horizontal analysis</translation>
    </message>
    <message>
        <source>F值竖向分析表</source>
        <translation>F value vertical analysis</translation>
    </message>
</context>
<context>
    <name>VerificationReportExport</name>
    <message>
        <source>报表生成</source>
        <translation>Generate report</translation>
    </message>
    <message>
        <source>导出数据</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>功能表页：</source>
        <translation>Pages: </translation>
    </message>
    <message>
        <source>数据表</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>横向分析表</source>
        <translation> horizontal analysis</translation>
    </message>
    <message>
        <source>竖向统计表</source>
        <translation>vertical statistics</translation>
    </message>
    <message>
        <source>F值表</source>
        <translation>F values</translation>
    </message>
    <message>
        <source>F值横向分析表</source>
        <translation>F value horizontal analysis</translation>
    </message>
    <message>
        <source>F值竖向统计表</source>
        <translation>F vertical statistics</translation>
    </message>
    <message>
        <source>灭菌类型：</source>
        <translation>Sterilisation type: </translation>
    </message>
    <message>
        <source>干热灭菌FH</source>
        <translation>Dry heat FH</translation>
    </message>
    <message>
        <source>湿热灭菌F0</source>
        <translation>Moist heat F0</translation>
    </message>
    <message>
        <source>巴氏灭菌A0</source>
        <translation>Pasteurisation A0</translation>
    </message>
    <message>
        <source>冻干验证</source>
        <translation>Freeze-drying</translation>
    </message>
    <message>
        <source>标准灭菌温度T0：</source>
        <translation>Reference temperature T0: </translation>
    </message>
    <message>
        <source>Z：</source>
        <translation>z: </translation>
    </message>
    <message>
        <source>计算方式：</source>
        <translation>Start of F: </translation>
    </message>
    <message>
        <source>整个验证周期</source>
        <translation>Whole cycle</translation>
    </message>
    <message>
        <source>最高温度&gt;xx</source>
        <translation>Highest temperature&gt;xx</translation>
    </message>
    <message>
        <source>最低温度&gt;xx</source>
        <translation>Lowest temperature&gt;xx</translation>
    </message>
    <message>
        <source>平均温度&gt;xx</source>
        <translation>Mean temperature&gt;xx</translation>
    </message>
    <message>
        <source>导出格式:</source>
        <translation>Format: </translation>
    </message>
    <message>
        <source>多段统计</source>
        <translation>Segments</translation>
    </message>
    <message>
        <source>统计段数：</source>
        <translation>Segments: </translation>
    </message>
    <message>
        <source>打印间隔：</source>
        <translation>Print interval: </translation>
    </message>
    <message>
        <source>时间段：</source>
        <translation>Segment: </translation>
    </message>
    <message>
        <source>备注：</source>
        <translation>Remark: </translation>
    </message>
    <message>
        <source>时间段1</source>
        <translation>Segment 1</translation>
    </message>
    <message>
        <source>时间段2</source>
        <translation>Segment 2</translation>
    </message>
    <message>
        <source>时间段3</source>
        <translation>Segment 3</translation>
    </message>
    <message>
        <source>时间段4</source>
        <translation>Segment 4</translation>
    </message>
    <message>
        <source>时间段5</source>
        <translation>Segment 5</translation>
    </message>
    <message>
        <source>时间段6</source>
        <translation>Segment 6</translation>
    </message>
    <message>
        <source>横向多段统计</source>
        <translation> horizontal segments</translation>
    </message>
    <message>
        <source>竖向多段统计</source>
        <translation> vertical segments</translation>
    </message>
    <message>
        <source>F值多段统计</source>
        <translation>F value segments</translation>
    </message>
    <message>
        <source>保存路径：</source>
        <translation>Save to: </translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Choose</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>竖向分析表</source>
        <translation> vertical analysis</translation>
    </message>
    <message>
        <source>打开文件</source>
        <translation>Choose file</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>路径设置错误!</source>
        <translation>Wrong file name!</translation>
    </message>
    <message>
        <source>采集间隔设置错误!</source>
        <translation>Wrong print interval!</translation>
    </message>
    <message>
        <source>灭菌参数设置错误!</source>
        <translation>Wrong sterilisation parameters!</translation>
    </message>
</context>
<context>
    <name>VerificationReportFSegmentClass</name>
    <message>
        <source>分段设置</source>
        <translation>Segments</translation>
    </message>
    <message>
        <source>多段统计</source>
        <translation>Segments</translation>
    </message>
    <message>
        <source>统计段数：</source>
        <translation>Segments: </translation>
    </message>
    <message>
        <source>时间段：</source>
        <translation>Segment: </translation>
    </message>
    <message>
        <source>备注：</source>
        <translation>Remark: </translation>
    </message>
    <message>
        <source>时间段1</source>
        <translation>Segment 1</translation>
    </message>
    <message>
        <source>时间段2</source>
        <translation>Segment 2</translation>
    </message>
    <message>
        <source>时间段3</source>
        <translation>Segment 3</translation>
    </message>
    <message>
        <source>时间段4</source>
        <translation>Segment 4</translation>
    </message>
    <message>
        <source>时间段5</source>
        <translation>Segment 5</translation>
    </message>
    <message>
        <source>时间段6</source>
        <translation>Segment 6</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>VerificationReportPDF</name>
    <message>
        <source>验证报告</source>
        <translation>Verification report</translation>
    </message>
    <message>
        <source>开始时间：</source>
        <translation>Start: </translation>
    </message>
    <message>
        <source>结束时间：</source>
        <translation>End: </translation>
    </message>
    <message>
        <source>项目名称:</source>
        <translation>Project: </translation>
    </message>
    <message>
        <source>项目备注:</source>
        <translation>Remarks: </translation>
    </message>
    <message>
        <source>项目创建人:</source>
        <translation>Created by: </translation>
    </message>
    <message>
        <source>项目时间:</source>
        <translation>Created: </translation>
    </message>
    <message>
        <source>报告概述:</source>
        <translation>Report contents:</translation>
    </message>
    <message>
        <source>灭菌参数:</source>
        <translation>Sterilisation parameters:</translation>
    </message>
    <message>
        <source>灭菌类型:</source>
        <translation>Type: </translation>
    </message>
    <message>
        <source>标准灭菌温度T0:</source>
        <translation>Reference temperature T0: </translation>
    </message>
    <message>
        <source>Z值:</source>
        <translation>z value: </translation>
    </message>
    <message>
        <source>灭菌计算方式:</source>
        <translation>Start of F: </translation>
    </message>
    <message>
        <source>校准数据源:</source>
        <translation>Calibration sources:</translation>
    </message>
    <message>
        <source>设备列表:</source>
        <translation>Instruments:</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>设备型号</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>设备序列号</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>通道文件</source>
        <translation>Channel configuration</translation>
    </message>
    <message>
        <source>通道个数</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>布点图:</source>
        <translation>Layout: </translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>工作数据表</source>
        <translation>Work data</translation>
    </message>
    <message>
        <source>    开始</source>
        <translation>    start</translation>
    </message>
    <message>
        <source>    结束</source>
        <translation>    end</translation>
    </message>
    <message>
        <source>横向分析表</source>
        <translation> horizontal analysis</translation>
    </message>
    <message>
        <source>F值</source>
        <translation>F value</translation>
    </message>
    <message>
        <source>平均值排序：</source>
        <translation>Ranked by mean: </translation>
    </message>
    <message>
        <source>F值表</source>
        <translation>F values</translation>
    </message>
    <message>
        <source>F值横向分析表</source>
        <translation>F value horizontal analysis</translation>
    </message>
    <message>
        <source>竖向分析表</source>
        <translation> vertical analysis</translation>
    </message>
    <message>
        <source>F值竖向分析表</source>
        <translation>F value vertical analysis</translation>
    </message>
    <message>
        <source>时间%1</source>
        <translation>Time %1</translation>
    </message>
</context>
<context>
    <name>VerificationReportSegment</name>
    <message>
        <source>提示</source>
        <translation>Note</translation>
    </message>
</context>
<context>
    <name>VerificationReportSet</name>
    <message>
        <source>报表设置</source>
        <translation>Report settings</translation>
    </message>
    <message>
        <source>电子签名</source>
        <translation>Electronic signature</translation>
    </message>
    <message>
        <source>校准报告是否启用</source>
        <translation>Use for calibration reports</translation>
    </message>
    <message>
        <source>当前用户没有电子签名，请在用户管理中设置</source>
        <translation>The current user has no electronic signature; set one in user management</translation>
    </message>
    <message>
        <source>签名方式：</source>
        <translation>Signature: </translation>
    </message>
    <message>
        <source>验证人：</source>
        <translation>Verifier: </translation>
    </message>
    <message>
        <source>审核人：</source>
        <translation>Reviewer: </translation>
    </message>
    <message>
        <source>打印设置</source>
        <translation>Printing</translation>
    </message>
    <message>
        <source>打印时间</source>
        <translation>Print time</translation>
    </message>
    <message>
        <source>LOGO显示</source>
        <translation>Show logo</translation>
    </message>
    <message>
        <source>验证设备</source>
        <translation>Verification device</translation>
    </message>
    <message>
        <source>报告管理</source>
        <translation>Report management</translation>
    </message>
    <message>
        <source>设置签名方式：</source>
        <translation>Signature mode set: </translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>请输入用户密码：</source>
        <translation>Enter the user&apos;s password:</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>设置验证人：</source>
        <translation>Verifier set: </translation>
    </message>
    <message>
        <source>设置审核人：</source>
        <translation>Reviewer set: </translation>
    </message>
    <message>
        <source>用户不存在</source>
        <translation>no such user</translation>
    </message>
    <message>
        <source>签名重复</source>
        <translation>signature already used</translation>
    </message>
    <message>
        <source>拒绝%1（%2）</source>
        <translation>Refused: %1 (%2)</translation>
    </message>
</context>
<context>
    <name>VerifyDevice</name>
    <message>
        <source>设备列表</source>
        <translation>Equipment</translation>
    </message>
    <message>
        <source>设备设置</source>
        <translation>Equipment settings</translation>
    </message>
    <message>
        <source>设备名称：</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>设备型号：</source>
        <translation>Model:</translation>
    </message>
    <message>
        <source>出厂编号：</source>
        <translation>Serial no.:</translation>
    </message>
    <message>
        <source>制造单位：</source>
        <translation>Manufacturer:</translation>
    </message>
    <message>
        <source>到期时间：</source>
        <translation>Expiry:</translation>
    </message>
    <message>
        <source>备注：</source>
        <translation>Remarks:</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>设备名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>设备型号</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>出厂编号</source>
        <translation>Serial no.</translation>
    </message>
    <message>
        <source>制造单位</source>
        <translation>Manufacturer</translation>
    </message>
    <message>
        <source>失效日期</source>
        <translation>Expiry date</translation>
    </message>
    <message>
        <source>备注</source>
        <translation>Remarks</translation>
    </message>
    <message>
        <source>查看验证设备信息</source>
        <translation>Viewed the validated equipment</translation>
    </message>
    <message>
        <source>验证设备</source>
        <translation>Validated equipment</translation>
    </message>
    <message>
        <source>请先输入设备名称!</source>
        <translation>Please enter the name first!</translation>
    </message>
    <message>
        <source>请先输入设备型号!</source>
        <translation>Please enter the model first!</translation>
    </message>
    <message>
        <source>请先输入序列号!</source>
        <translation>Please enter the serial number first!</translation>
    </message>
    <message>
        <source>请先输入制造单位!</source>
        <translation>Please enter the manufacturer first!</translation>
    </message>
    <message>
        <source>请先输入失效日期!</source>
        <translation>Please enter the expiry date first!</translation>
    </message>
    <message>
        <source>数据保存失败！</source>
        <translation>Saving the data failed!</translation>
    </message>
    <message>
        <source>该出厂编号已存在！</source>
        <translation>This serial number is already registered!</translation>
    </message>
    <message>
        <source>更新验证设备：</source>
        <translation>Updated validated equipment: </translation>
    </message>
    <message>
        <source>添加验证设备：</source>
        <translation>Added validated equipment: </translation>
    </message>
    <message>
        <source>数据保存成功！</source>
        <translation>Data saved!</translation>
    </message>
    <message>
        <source>请先选择需要删除的文件!</source>
        <translation>Please choose what to delete first!</translation>
    </message>
    <message>
        <source>是否删除</source>
        <translation>Delete </translation>
    </message>
    <message>
        <source>删除数据失败!</source>
        <translation>Deleting the data failed!</translation>
    </message>
    <message>
        <source>删除验证设备：</source>
        <translation>Deleted validated equipment: </translation>
    </message>
</context>
<context>
    <name>ViewLog</name>
    <message>
        <source>起始日期：</source>
        <translation>From:</translation>
    </message>
    <message>
        <source>结束日期：</source>
        <translation>To:</translation>
    </message>
    <message>
        <source>操作人：</source>
        <translation>Operator:</translation>
    </message>
    <message>
        <source>操作类型：</source>
        <translation>Category:</translation>
    </message>
    <message>
        <source>查询</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>操作时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>操作人</source>
        <translation>Operator</translation>
    </message>
    <message>
        <source>操作类型</source>
        <translation>Category</translation>
    </message>
    <message>
        <source>详细信息</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>查看审计文档</source>
        <translation>Viewed the audit log</translation>
    </message>
    <message>
        <source>日志管理</source>
        <translation>Audit log</translation>
    </message>
    <message>
        <source>查询日志</source>
        <translation>Searched the audit log</translation>
    </message>
    <message>
        <source>PDF Files (*.pdf)</source>
        <translation>PDF Files (*.pdf)</translation>
    </message>
    <message>
        <source>保存失败！</source>
        <translation>The file could not be written!</translation>
    </message>
    <message>
        <source>下载审计文档</source>
        <translation>Downloaded the audit log</translation>
    </message>
    <message>
        <source>保存成功！</source>
        <translation>Saved!</translation>
    </message>
    <message>
        <source>审计报告</source>
        <translation>Audit Report</translation>
    </message>
    <message>
        <source>用户名</source>
        <translation>User</translation>
    </message>
    <message>
        <source>操作说明</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>保存文件</source>
        <translation>Save file</translation>
    </message>
    <message>
        <source>文件%1无法写入：%2</source>
        <translation>The file %1 could not be written: %2</translation>
    </message>
</context>
<context>
    <name>PasswordCheck</name>
    <message>
        <location filename="../../src/core/PasswordCheck.cpp" line="91"/>
        <source>数据库报告：%1</source>
        <translation>The database reported: %1</translation>
    </message>
    <message>
        <source>密码错误!</source>
        <translation>Wrong password!</translation>
    </message>
    <message>
        <source>密码3次错误，用户已被锁定!</source>
        <translation>Third wrong password: the user is locked!</translation>
    </message>
    <message>
        <source>用户已被锁定!</source>
        <translation>The user is locked!</translation>
    </message>
    <message>
        <source>用户已过期!</source>
        <translation>The user has expired!</translation>
    </message>
    <message>
        <source>用户不存在!</source>
        <translation>The user does not exist!</translation>
    </message>
    <message>
        <source>密码错误</source>
        <translation>wrong password</translation>
    </message>
    <message>
        <source>用户已被锁定</source>
        <translation>user locked</translation>
    </message>
    <message>
        <source>用户已过期</source>
        <translation>user expired</translation>
    </message>
    <message>
        <source>用户不存在</source>
        <translation>no such user</translation>
    </message>
    <message>
        <source>拒绝%1（用户%2：%3）</source>
        <translation>Refused: %1 (user %2: %3)</translation>
    </message>
    <message>
        <source>密码3次错误锁定用户：</source>
        <translation>Locked after 3 wrong passwords: </translation>
    </message>
    <message>
        <source>密码错误，再输错%1次将锁定该用户！</source>
        <translation>Wrong password. %1 more wrong entries lock the user!</translation>
    </message>
    <message>
        <source>用户退出</source>
        <translation>User exit</translation>
    </message>
    <message>
        <source>用户验证密码错误退出软件</source>
        <translation>Program ended after wrong passwords in the user check</translation>
    </message>
    <message>
        <source>本次尝试无法记录，请联系管理员！</source>
        <translation>This attempt could not be recorded. Please contact the administrator!</translation>
    </message>
    <message>
        <source>清除被锁定用户的电子签名失败：</source>
        <translation>Could not clear the electronic signature of the locked user: </translation>
    </message>
    <message>
        <source>用户登录</source>
        <translation>User login</translation>
    </message>
</context>
<context>
    <name>Layout3D</name>
    <message>
        <source>无法创建OpenGL上下文（平台 %1）。</source>
        <translation>No OpenGL context can be created (platform %1).</translation>
    </message>
    <message>
        <source>OpenGL上下文无法使用（平台 %1）。</source>
        <translation>The OpenGL context cannot be used (platform %1).</translation>
    </message>
    <message>
        <source>OpenGL驱动没有应答（平台 %1）。</source>
        <translation>The OpenGL driver does not answer (platform %1).</translation>
    </message>
</context>
<context>
    <name>ReplaceFile</name>
    <message>
        <source>%1 是一个文件夹。</source>
        <translation>%1 is a folder.</translation>
    </message>
    <message>
        <source>%1 是只读文件。</source>
        <translation>%1 is a read-only file.</translation>
    </message>
    <message>
        <source>文件夹%1不可写。</source>
        <translation>The folder %1 is not writable.</translation>
    </message>
    <message>
        <source>临时文件%1在写入期间被替换，未保存。</source>
        <translation>The temporary file %1 was replaced while it was being written; nothing was saved.</translation>
    </message>
    <message>
        <source>系统没有/proc/self/fd，无法安全地写入Excel文件，已拒绝导出。</source>
        <translation>The system has no /proc/self/fd, so the Excel file cannot be written safely; the export was refused.</translation>
    </message>
    <message>
        <source>无法替换%1：%2</source>
        <translation>%1 cannot be replaced: %2</translation>
    </message>
    <message>
        <source>无法在文件夹%1中建立临时文件：%2</source>
        <translation>No temporary file can be made in the folder %1: %2</translation>
    </message>
    <message>
        <source>写入临时文件%1失败：%2</source>
        <translation>Writing the temporary file %1 failed: %2</translation>
    </message>
    <message>
        <source>磁盘上的文件有%1字节，写入的是%2字节</source>
        <translation>the file on the disk holds %1 bytes where %2 were written</translation>
    </message>
</context>
<context>
    <name>XlsxWorkbook</name>
    <message>
        <source>工作簿不完整：文件末尾没有ZIP结束记录</source>
        <translation>The workbook is incomplete: the file does not end in a ZIP end record</translation>
    </message>
    <message>
        <source>临时文件夹%1：%2</source>
        <translation>temporary folder %1: %2</translation>
    </message>
    <message>
        <source>写入失败</source>
        <translation>write failed</translation>
    </message>
    <message>
        <source>工作簿的%1不完整</source>
        <translation>the workbook&apos;s %1 is incomplete</translation>
    </message>
</context>
<context>
    <name>TextLineReader</name>
    <message>
        <source>仪器应答超时！</source>
        <translation>The instrument did not answer in time!</translation>
    </message>
    <message>
        <source>仪器发送的一行过长，已拒绝！</source>
        <translation>The instrument sent a line that is too long; refused!</translation>
    </message>
    <message>
        <source>仪器发送的数据超出接收缓冲区，已拒绝！</source>
        <translation>The instrument sent more than the receive buffer holds; refused!</translation>
    </message>
    <message>
        <source>仪器连接已断开！</source>
        <translation>The link to the instrument is down!</translation>
    </message>
    <message>
        <source>仪器应答中途停顿后续传，已拒绝！</source>
        <translation>The instrument's reply stopped midway and then went on; refused!</translation>
    </message>
    <message>
        <source>仪器应答与所发命令错位，已拒绝！</source>
        <translation>The instrument's reply was out of step with the command sent; refused!</translation>
    </message>
</context>
<context>
    <name>AuditedChange</name>
    <message>
        <source>本次操作无法记录，未作任何修改！</source>
        <translation>This action could not be recorded; nothing was changed!</translation>
    </message>
    <message>
        <source>数据库报告：%1</source>
        <translation>The database reported: %1</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>审计记录“%1”无法写入。数据库报告：%2</source>
        <translation>The audit entry &quot;%1&quot; could not be stored. The database reports: %2</translation>
    </message>
</context>
<context>
    <name>ReadBackProbe</name>
    <message>
        <source>在偏移%1处读回的全是零</source>
        <translation>the bytes read back at offset %1 were all zeros</translation>
    </message>
    <message>
        <source>在偏移%1处读回的内容与写入的不同</source>
        <translation>what was read back at offset %1 differed from what was written</translation>
    </message>
    <message>
        <source>在偏移%1处读回的字节少于写入的</source>
        <translation>fewer bytes were read back at offset %1 than were written</translation>
    </message>
    <message>
        <source>在偏移%1处读回失败：%2</source>
        <translation>reading back at offset %1 failed: %2</translation>
    </message>
    <message>
        <source>读回之后在偏移%1处的写入被拒绝：%2</source>
        <translation>after a read-back, the write at offset %1 was refused: %2</translation>
    </message>
</context>
<context>
    <name>WorkingFolder</name>
    <message>
        <source>工作目录%1可被所有用户写入（权限%2）：其他用户可以在本程序打开数据库、密钥、锁文件或日志时把它们换成别的文件。请只允许运行本程序的用户写入该目录（chmod o-w %1）后重新启动。</source>
        <translation>Every user can write the working folder %1 (mode %2): other users can replace the database, the key, the lock file or a log with other files while the program opens them. Let only the user running this program write the folder (chmod o-w %1) and start again.</translation>
    </message>
    <message>
        <source>工作目录%1可被用户组%3写入（权限%2）：该组的其他用户可以在本程序打开数据库、密钥、锁文件或日志时把它们换成别的文件。请去掉该组的写权限（chmod g-w %1）后重新启动。</source>
        <translation>The group %3 can write the working folder %1 (mode %2): its other members can replace the database, the key, the lock file or a log with other files while the program opens them. Take the group&apos;s write permission away (chmod g-w %1) and start again.</translation>
    </message>
    <message>
        <source>工作目录%1属于用户%2（权限%3）：该用户可以随时把其中的数据库、密钥、锁文件或日志换成别的文件。请以运行本程序的用户自己的目录作为工作目录后重新启动。</source>
        <translation>The working folder %1 belongs to the user %2 (mode %3): that user can replace the database, the key, the lock file or a log in it with other files at any time. Use a folder of the account that runs the program as the working folder and start again.</translation>
    </message>
    <message>
        <source>工作目录%1无法查看（%2）。请让运行本程序的用户可以进入该目录后重新启动。</source>
        <translation>The working folder %1 cannot be looked at (%2). Let the user running this program enter the folder and start again.</translation>
    </message>
    <message>
        <source>工作目录%1</source>
        <translation>The working folder %1</translation>
    </message>
    <message>
        <source>%1所指向的文件所在的目录%2</source>
        <translation>The folder %2 that holds the file %1 leads to</translation>
    </message>
    <message>
        <source>工作目录%1路径上的目录%2</source>
        <translation>The folder %2 on the way to the working folder %1</translation>
    </message>
    <message>
        <source>%1所指向的文件的路径上的目录%2</source>
        <translation>The folder %2 on the way to the file %1 leads to</translation>
    </message>
    <message>
        <source>可被所有用户写入（权限%1）</source>
        <translation> can be written by every user (mode %1)</translation>
    </message>
    <message>
        <source>可被用户组%2写入（权限%1）</source>
        <translation> can be written by the group %2 (mode %1)</translation>
    </message>
    <message>
        <source>的访问控制列表（ACL）允许用户组%2写入（权限%1）</source>
        <translation> has an access control list (ACL) that lets the group %2 write it (mode %1)</translation>
    </message>
    <message>
        <source>的访问控制列表（ACL）允许用户%2写入（权限%1）</source>
        <translation> has an access control list (ACL) that lets the user %2 write it (mode %1)</translation>
    </message>
    <message>
        <source>属于用户%2（权限%1）</source>
        <translation> belongs to the user %2 (mode %1)</translation>
    </message>
    <message>
        <source>%1无法查看（%2）。请让运行本程序的用户可以进入该目录后重新启动。</source>
        <translation>%1 cannot be looked at (%2). Let the user running this program enter it and start again.</translation>
    </message>
    <message>
        <source>其他用户可以把它下面的目录改名移走、换上自己的，连同SQLite会用来回滚数据库的日志文件。</source>
        <translation>Other users can rename the folders in it away and put their own in their place, with a journal that SQLite would roll the database back with.</translation>
    </message>
    <message>
        <source>其他用户可以在其中放入、换掉或移走文件，包括数据库旁SQLite会用来回滚数据库的日志文件；粘滞位挡不住放入。</source>
        <translation>Other users can put files into it, replace them or take them away, among them a journal beside the database that SQLite would roll the database back with; a sticky bit does not keep new files out.</translation>
    </message>
    <message>
        <source>请删除该项（setfacl -x %1:%2 %3）后重新启动。</source>
        <translation>Remove that entry (setfacl -x %1:%2 %3) and start again.</translation>
    </message>
    <message>
        <source>请去掉其他用户的写权限（chmod o-w %1）后重新启动。</source>
        <translation>Take the write permission of other users away (chmod o-w %1) and start again.</translation>
    </message>
    <message>
        <source>请去掉该组的写权限（chmod g-w %1）后重新启动。</source>
        <translation>Take the write permission of the group away (chmod g-w %1) and start again.</translation>
    </message>
    <message>
        <source>请换用只有运行本程序的用户能写入的目录作为工作目录（例如 mkdir -m 700 ~/HMQR5800），把数据库和HMQR5800.ini移入其中，在那里重新启动。</source>
        <translation>Use a folder that only the user running this program can write as the working folder (e.g. mkdir -m 700 ~/HMQR5800), move the database and HMQR5800.ini into it and start again there.</translation>
    </message>
    <message>
        <source>请把%1所指向的文件移到只有运行本程序的用户能写入的目录中（例如工作目录），让%1指向那里或换成该文件，然后重新启动。</source>
        <translation>Move the file %1 leads to into a folder that only the user running this program can write (the working folder, for one), point %1 there or put the file in its place, and start again.</translation>
    </message>
    <message>
        <source>请把工作目录移到从根目录起每一级都只有运行本程序的用户或root能改名其中各项的位置，在那里重新启动。</source>
        <translation>Move the working folder to a place where, from the root down, only the user running this program or root can rename what each folder holds, and start again there.</translation>
    </message>
    <message>
        <source>%1%2：%3%4</source>
        <translation>%1%2: %3 %4</translation>
    </message>
    <message>
        <source>%1所经过的链接%2属于用户%3：该用户可以随时删掉它，换上指向别处的链接，让本程序在那里打开或新建数据库和密钥，其他用户就能读取或换掉它们。请让%1直接指向文件本身、不经过其他用户的链接（或把该文件移入工作目录），然后重新启动。</source>
        <translation>The way of %1 passes through the link %2, which belongs to the user %3: that user can remove it at any time and put in its place a link that leads elsewhere, so that the program opens or makes the database and the key there, where other users can read or replace them. Point %1 at the file itself, past no link of another user (or move the file into the working folder), and start again.</translation>
    </message>
</context>
<context>
    <name>ForeignJournal</name>
    <message>
        <source>符号链接</source>
        <translation>a symbolic link</translation>
    </message>
    <message>
        <source>目录</source>
        <translation>a folder</translation>
    </message>
    <message>
        <source>命名管道</source>
        <translation>a named pipe</translation>
    </message>
    <message>
        <source>套接字</source>
        <translation>a socket</translation>
    </message>
    <message>
        <source>普通文件</source>
        <translation>a regular file</translation>
    </message>
    <message>
        <source>设备文件</source>
        <translation>a device file</translation>
    </message>
    <message>
        <source>%1不是运行本程序的用户的普通文件（它是%2，属于用户%3），可能是其他用户放在数据库旁的：SQLite会把它当作数据库未完成的写入，用它回滚或改写数据库。本程序没有打开数据库，也没有打开或删除该文件。请查看该文件，确认没有程序正在写入该数据库后把它移出该目录，并确保只有运行本程序的用户能写入该目录，然后重新启动。</source>
        <translation>%1 is not a regular file of the user running this program (it is %2, owned by the user %3); another user may have put it beside the database: SQLite would take it for a write of the database that did not end, and roll the database back or change it with it. The program opened neither the database nor that file, and did not remove it. Look at the file, make sure no program is writing the database, move the file out of that folder, let only the user running this program write the folder, and start again.</translation>
    </message>
</context>
<context>
    <name>BackupFolder</name>
    <message>
        <source>所有用户</source>
        <translation>every user</translation>
    </message>
    <message>
        <source>用户组%1</source>
        <translation>the group %1</translation>
    </message>
    <message>
        <source>用户%1（访问控制列表）</source>
        <translation>the user %1 (access control list)</translation>
    </message>
    <message>
        <source>用户组%1（访问控制列表）</source>
        <translation>the group %1 (access control list)</translation>
    </message>
    <message>
        <source>备份文件%1所在的目录%2在挂载点%3上（文件系统类型%4）：该挂载允许其他用户进入（allow_other），又没有default_permissions选项，其他用户可以把另一个文件（例如一份较旧的备份）改名为该文件，恢复的就不是您选择的备份。请把备份文件复制到只有运行本程序的用户能写入的目录后从那里恢复，或以default_permissions选项重新挂载该磁盘（或挂载时不用allow_other）。</source>
        <translation>The folder %2 of the backup file %1 is on the mount point %3 (file system type %4): the mount lets other users in (allow_other) without the default_permissions option, so other users can rename another file (an older backup, say) to that name, and the restore would not be of the backup you chose. Copy the backup file into a folder only the user running this program can write and restore from there, or mount the disk again with the default_permissions option (or without allow_other).</translation>
    </message>
    <message>
        <source>备份目录%1在挂载点%2上（文件系统类型%3）：该挂载允许其他用户进入（allow_other），又没有default_permissions选项，其他用户可以把其中的备份改名、换掉或删除，不论它们显示的权限如何。请以default_permissions选项重新挂载该磁盘（或挂载时不用allow_other），或改用另一个目录。</source>
        <translation>The backup folder %1 is on the mount point %2 (file system type %3): the mount lets other users in (allow_other) without the default_permissions option, so other users can rename, replace or delete the backups in it whatever permissions they show. Mount the disk again with the default_permissions option (or without allow_other), or use another folder.</translation>
    </message>
    <message>
        <source>备份文件%1所在的目录%2无法查看：%3</source>
        <translation>The folder %2 of the backup file %1 cannot be looked at: %3</translation>
    </message>
    <message>
        <source>备份目录%1无法查看：%2</source>
        <translation>The backup folder %1 cannot be looked at: %2</translation>
    </message>
    <message>
        <source>备份文件%1所在的目录%2属于用户%3（权限%4）：目录的所有者可以把另一个文件（例如一份较旧的备份）改名为该文件，粘滞位也挡不住他，恢复的就不是您选择的备份。请把备份文件复制到只有运行本程序的用户能写入的目录后从那里恢复。</source>
        <translation>The folder %2 that holds the backup file %1 belongs to the user %3 (mode %4): a folder's owner can rename another file (an older backup, say) to this one's name, sticky bit or not, and the restore would not be of the backup you chose. Copy the backup file into a folder only the user running this program can write and restore it from there.</translation>
    </message>
    <message>
        <source>备份目录%1属于用户%2（权限%3）：目录的所有者可以把其中的备份改名或换成别的文件（例如一份较旧的备份），粘滞位也挡不住他，以后恢复的就不是这份备份。请改用只有运行本程序的用户（或管理员）拥有的目录。</source>
        <translation>The backup folder %1 belongs to the user %2 (mode %3): a folder's owner can rename the backups in it or put other files (an older backup, say) in their place, sticky bit or not, and a later restore would not be of this backup. Use a folder owned by the user running this program (or by the administrator).</translation>
    </message>
    <message>
        <source>备份文件%1所在的目录%2可被%3写入且没有粘滞位（权限%4）：其他用户可以把另一个文件（例如一份较旧的备份）改名为该文件，恢复的就不是您选择的备份。请把备份文件复制到只有运行本程序的用户能写入的目录后从那里恢复，或让该目录的所有者给它加上粘滞位（chmod +t %2）。</source>
        <translation>The folder %2 of the backup file %1 can be written by %3 and has no sticky bit (mode %4): other users can rename another file (an older backup, say) to that name, and the restore would not be of the backup you chose. Copy the backup file into a folder only the user running this program can write and restore from there, or have the folder's owner give it the sticky bit (chmod +t %2).</translation>
    </message>
    <message>
        <source>备份目录%1可被%2写入且没有粘滞位（权限%3）：其他用户可以把其中的备份改名或换成别的文件（例如一份较旧的备份），以后恢复的就不是这份备份。请改用只有运行本程序的用户能写入的目录，或让该目录的所有者给它加上粘滞位（chmod +t %1）。</source>
        <translation>The backup folder %1 can be written by %2 and has no sticky bit (mode %3): other users can rename the backups in it or put other files (an older backup, say) in their place, and a later restore would not be of this backup. Use a folder only the user running this program can write, or have the folder's owner give it the sticky bit (chmod +t %1).</translation>
    </message>
</context>
<context>
    <name>FlushedCopy</name>
    <message>
        <source>磁盘上的文件有%1字节，写入的是%2字节</source>
        <translation>the file on the disk holds %1 bytes where %2 were written</translation>
    </message>
</context>
<context>
    <name>RestoreTakeIn</name>
    <message>
        <source>备份文件%1无法读取：%2</source>
        <translation>The backup file %1 cannot be read: %2</translation>
    </message>
    <message>
        <source>它不是普通文件</source>
        <translation>it is not a regular file</translation>
    </message>
    <message>
        <source>数据库文件%1是一个链接，它指向的文件不存在。</source>
        <translation>The database file %1 is a link, and the file it points to does not exist.</translation>
    </message>
    <message>
        <source>无法在%1中建立备份文件的副本：%2</source>
        <translation>No copy of the backup can be made in %1: %2</translation>
    </message>
    <message>
        <source>%1无法写入：%2</source>
        <translation>%1 cannot be written: %2</translation>
    </message>
</context>
<context>
    <name>RestoreSwap</name>
    <message>
        <source>数据库文件%1是一个链接，它指向的文件不存在。</source>
        <translation>The database file %1 is a link, and the file it points to does not exist.</translation>
    </message>
    <message>
        <source>数据库文件%1无法读取：%2</source>
        <translation>The database file %1 could not be read: %2</translation>
    </message>
    <message>
        <source>数据库文件%1现在指向%2，不是程序正在使用的数据库。</source>
        <translation>The database file %1 now leads to %2, which is not the database the program has open.</translation>
    </message>
    <message>
        <source>无法确认%1是程序正在使用的数据库：%2</source>
        <translation>Cannot tell whether %1 is the database the program has open: %2</translation>
    </message>
    <message>
        <source>%1已不再指向恢复的数据库所在的目录。</source>
        <translation>%1 no longer points into the folder of the restored database.</translation>
    </message>
    <message>
        <source>%1无法替换为恢复的数据库：%2</source>
        <translation>%1 cannot be replaced by the restored database: %2</translation>
    </message>
    <message>
        <source>另一个程序正在使用数据库文件%1（%2），恢复期间无法锁住它：那个程序的写入可能在恢复的数据库旁留下日志。恢复未进行：数据库保持原样，没有文件被改名。请关闭所有打开该数据库的程序（例如sqlcipher）后再恢复。</source>
        <translation>Another program is using the database file %1 (%2), so it cannot be locked during the restore: that program's writes could leave a journal beside the restored database. Nothing was restored: the database is as it was and no file was renamed. Close every program that has the database open (sqlcipher, for instance), then restore again.</translation>
    </message>
    <message>
        <source>恢复前的数据库要保存为%1，但该名称已被占用。</source>
        <translation>The database before the restore was to be kept as %1, but that name is taken.</translation>
    </message>
    <message>
        <source>%1无法写入磁盘：%2</source>
        <translation>%1 cannot be written to the disk: %2</translation>
    </message>
    <message>
        <source>正在使用的数据库无法保存为%1：%2</source>
        <translation>The database in use cannot be kept as %1: %2</translation>
    </message>
    <message>
        <source>数据库文件%1在恢复期间被改为指向%2，下次启动打开的不会是恢复的数据库。恢复已撤销：%3仍是恢复前的数据库。</source>
        <translation>The database file %1 was pointed at %2 during the restore: the next start would not open the restored database. The restore was undone: %3 is still the database as it was before.</translation>
    </message>
    <message>
        <source>数据库文件%1在恢复期间被改为指向%2，下次启动打开的不会是恢复的数据库。恢复的数据库在%3，恢复前的数据库保存为%4。</source>
        <translation>The database file %1 was pointed at %2 during the restore: the next start would not open the restored database. The restored database is %3; the database as it was before is kept as %4.</translation>
    </message>
</context>
<context>
    <name>StrayJournal</name>
    <message>
        <source>数据库文件%1旁有一次没有完成的写入留下的日志%2：SQLite下次打开这个名称下的文件时会用它回滚那次写入，它会写坏放在这个名称下的恢复的数据库，而恢复前的数据库离开它也不再完整。恢复未进行：数据库保持原样，没有文件被改名。请关闭所有打开该数据库的程序（例如sqlcipher），重新启动本程序（打开数据库时SQLite会用该日志把它回滚到那次写入之前），然后再恢复。</source>
        <translation>Beside the database file %1 lies %2, the journal of a write that did not finish: SQLite rolls that write back with it the next time a file under this name is opened, so it would ruin the restored database put under this name, and the database before the restore is not whole without it. Nothing was restored: the database is as it was and no file was renamed. Close every program that has the database open (sqlcipher, for instance), start this program again (opening the database, SQLite rolls it back with that journal to before that write), then restore again.</translation>
    </message>
    <message>
        <source>数据库文件%1旁有预写日志%2：其中可能有已提交、还没有写入数据库文件的数据，SQLite下次打开这个名称下的文件时会把它读入，它会写坏放在这个名称下的恢复的数据库，而恢复前的数据库离开它会缺少那些数据。恢复未进行：数据库保持原样，没有文件被改名。请关闭所有打开该数据库的程序，用sqlcipher以本程序的密钥打开该数据库，执行PRAGMA journal_mode=DELETE;（日志中的数据写入数据库，该文件随之删除），然后再恢复。</source>
        <translation>Beside the database file %1 lies the write-ahead log %2: it may hold committed data not yet written into the database file, which SQLite reads in the next time a file under this name is opened, so it would ruin the restored database put under this name, and the database before the restore would lack that data without it. Nothing was restored: the database is as it was and no file was renamed. Close every program that has the database open, open the database with sqlcipher and this program's key, run PRAGMA journal_mode=DELETE; (the log's data goes into the database and the file is removed), then restore again.</translation>
    </message>
</context>
</TS>
